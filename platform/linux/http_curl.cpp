#include <curl/curl.h>

#include <condition_variable>
#include <mutex>
#include <string>

#include "platform/diagnostics.h"
#include "platform/http.h"
#include "platform/linux/linux_services.h"
#include "platform/linux/shared_library.h"

namespace gamebox::platform::linux_ {

namespace {

constexpr long kMaxRedirects = 10;

// libcurl is loaded when the first client is made, in a scope of its own: linked to the
// program, its ~35 libraries would come before the toolkit's in every symbol lookup the
// loader makes for the toolkit module (some 80 000), and the lookup could not leave before
// they are all loaded.
struct Curl {
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_perform) easy_perform = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_easy_strerror) easy_strerror = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_slist_append) slist_append = nullptr;
  decltype(&::curl_slist_free_all) slist_free_all = nullptr;
  decltype(&::curl_url) url = nullptr;
  decltype(&::curl_url_set) url_set = nullptr;
  decltype(&::curl_url_cleanup) url_cleanup = nullptr;
};

// Loaded and initialised once, on the thread that makes the first client (libcurl's
// start is not for several threads at once), and kept for the run: a request sent ahead
// may still be in it when the program ends. Null when libcurl cannot be loaded.
const Curl* LoadCurl() {
  static const Curl* const curl = []() -> const Curl* {
    SharedLibrary library = SharedLibrary::Open("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library.loaded()) {
      Diagnose("the HTTP library could not be loaded: ", library.error());
      return nullptr;
    }
    static Curl loaded;
    const bool complete =
        library.Find("curl_global_init", loaded.global_init) && library.Find("curl_easy_init", loaded.easy_init) &&
        library.Find("curl_easy_setopt", loaded.easy_setopt) &&
        library.Find("curl_easy_perform", loaded.easy_perform) &&
        library.Find("curl_easy_getinfo", loaded.easy_getinfo) &&
        library.Find("curl_easy_strerror", loaded.easy_strerror) &&
        library.Find("curl_easy_cleanup", loaded.easy_cleanup) &&
        library.Find("curl_slist_append", loaded.slist_append) &&
        library.Find("curl_slist_free_all", loaded.slist_free_all) && library.Find("curl_url", loaded.url) &&
        library.Find("curl_url_set", loaded.url_set) && library.Find("curl_url_cleanup", loaded.url_cleanup);
    if (!complete || loaded.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      Diagnose("the HTTP library could not be started");
      return nullptr;
    }
    library.KeepForTheRun();
    return &loaded;
  }();
  return curl;
}

// Requests sent ahead whose connection is not being opened yet: until then libcurl may
// still start its name resolver's thread.
struct RequestsStarting {
  std::mutex mutex;
  std::condition_variable changed;
  int count = 0;

  void Add() {
    std::lock_guard lock(mutex);
    ++count;
  }
  void Remove() {
    {
      std::lock_guard lock(mutex);
      --count;
    }
    changed.notify_all();
  }
};

RequestsStarting& Starting() {
  static RequestsStarting starting;
  return starting;
}

// A request sent ahead: its part in the count (added before its thread started), given
// back once, when its first connection is being opened or when it ends without one.
class StartingRequest {
 public:
  StartingRequest() = default;
  ~StartingRequest() { UnderWay(); }
  StartingRequest(const StartingRequest&) = delete;
  StartingRequest& operator=(const StartingRequest&) = delete;
  void UnderWay() {
    if (pending_) Starting().Remove();
    pending_ = false;
  }

 private:
  bool pending_ = true;
};

// libcurl calls this for each socket it made, before connecting it: the name is resolved.
int OnSocketMade(void* user, curl_socket_t /*socket*/, curlsocktype /*purpose*/) {
  static_cast<StartingRequest*>(user)->UnderWay();
  return CURL_SOCKOPT_OK;
}

// Keeps the body up to the cap; past it the transfer is stopped and what was kept
// is the reply.
size_t KeepBody(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<std::string*>(user);
  const size_t bytes = size * count;
  const size_t room = kMaxReplyBytes - body->size();
  if (bytes > room) {
    body->append(data, room);
    return 0;  // aborts the transfer
  }
  body->append(data, bytes);
  return bytes;
}

class CurlHttpClient final : public HttpClient {
 public:
  explicit CurlHttpClient(HttpTimeouts timeouts) : timeouts_(timeouts), curl_(LoadCurl()) {}

  HttpReply Get(const std::string& address) override { return Fetch(address, nullptr); }

  std::future<HttpReply> GetAhead(const std::string& address) override {
    Starting().Add();  // before the thread starts, so that a wait right after sees it
    try {
      return std::async(std::launch::async, [this, address] {
        StartingRequest starting;
        return Fetch(address, &starting);
      });
    } catch (...) {
      Starting().Remove();
      throw;
    }
  }

 private:
  // `starting` (null for a plain Get) learns when the connection is being opened.
  HttpReply Fetch(const std::string& address, StartingRequest* starting) {
    HttpReply reply;
    if (curl_ == nullptr) {
      reply.failure = "the HTTP library is missing";
      return reply;
    }
    const Curl& c = *curl_;
    std::string& body = reply.body;
    reply.failure = "the address was refused";
    CURL* curl = c.easy_init();
    CURLU* url = c.url();
    curl_slist* headers = nullptr;
    headers = c.slist_append(headers, "Accept: */*");
    headers = c.slist_append(headers, "Cache-Control: no-cache");
    headers = c.slist_append(headers, "Pragma: no-cache");
    // The address goes out as given: spaces, non-ASCII bytes and dot segments are
    // neither encoded nor normalised. Control bytes are refused by the parser, and
    // such an address counts as a request that cannot be made.
    const bool address_ok =
        curl && url && headers &&
        c.url_set(url, CURLUPART_URL, address.c_str(), CURLU_ALLOW_SPACE | CURLU_PATH_AS_IS) == CURLUE_OK;
    if (address_ok) {
      c.easy_setopt(curl, CURLOPT_CURLU, url);
      c.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
      c.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
      c.easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
      c.easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
      c.easy_setopt(curl, CURLOPT_USERAGENT, kLookupUserAgent);
      // A direct connection: no proxy from the environment or anywhere else.
      c.easy_setopt(curl, CURLOPT_PROXY, "");
      c.easy_setopt(curl, CURLOPT_NOPROXY, "*");
      c.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
      c.easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
      c.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeouts_.connect_ms);
      c.easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeouts_.whole_ms);
      // Also while waiting for the first byte of the answer.
      c.easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, timeouts_.low_speed_bytes);
      c.easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, timeouts_.low_speed_seconds);
      c.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
      c.easy_setopt(curl, CURLOPT_WRITEFUNCTION, KeepBody);
      c.easy_setopt(curl, CURLOPT_WRITEDATA, &body);
      if (starting != nullptr) {
        c.easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, OnSocketMade);
        c.easy_setopt(curl, CURLOPT_SOCKOPTDATA, starting);
      }
      // Whatever the outcome (error status, broken read, time-out, the cap), the
      // bytes received so far are the reply; a request that never got an answer
      // leaves them empty.
      const CURLcode result = c.easy_perform(curl);
      long status = 0;
      c.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
      reply.status = static_cast<int>(status);
      if (result != CURLE_OK && status == 0) {
        reply.failure = c.easy_strerror(result);
      } else if (status < 200 || status > 299) {
        reply.failure = "HTTP " + std::to_string(status);
      } else {
        reply.failure.clear();
      }
    }
    c.slist_free_all(headers);
    c.url_cleanup(url);
    c.easy_cleanup(curl);
    return reply;
  }

  HttpTimeouts timeouts_;
  const Curl* curl_;
};

}  // namespace

std::unique_ptr<HttpClient> CreateHttpClient(HttpTimeouts timeouts) {
  return std::make_unique<CurlHttpClient>(timeouts);
}

void WaitForRequestsUnderWay(std::chrono::milliseconds bound) {
  RequestsStarting& starting = Starting();
  std::unique_lock lock(starting.mutex);
  starting.changed.wait_for(lock, bound, [&] { return starting.count == 0; });
}

}  // namespace gamebox::platform::linux_
