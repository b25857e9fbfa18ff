#include <curl/curl.h>

#include <mutex>
#include <string>

#include "platform/http.h"
#include "platform/linux/linux_services.h"

namespace gamebox::platform::linux_ {

namespace {

constexpr long kMaxRedirects = 10;

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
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
  explicit CurlHttpClient(HttpTimeouts timeouts) : timeouts_(timeouts) { InitCurlOnce(); }

  HttpReply Get(const std::string& address) override {
    HttpReply reply;
    std::string& body = reply.body;
    reply.failure = "the address was refused";
    CURL* curl = curl_easy_init();
    CURLU* url = curl_url();
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Accept: */*");
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    // The address goes out as given: spaces, non-ASCII bytes and dot segments are
    // neither encoded nor normalised. Control bytes are refused by the parser, and
    // such an address counts as a request that cannot be made.
    const bool address_ok =
        curl && url && headers &&
        curl_url_set(url, CURLUPART_URL, address.c_str(), CURLU_ALLOW_SPACE | CURLU_PATH_AS_IS) == CURLUE_OK;
    if (address_ok) {
      curl_easy_setopt(curl, CURLOPT_CURLU, url);
      curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
      curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
      curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
      curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
      curl_easy_setopt(curl, CURLOPT_USERAGENT, kLookupUserAgent);
      // A direct connection: no proxy from the environment or anywhere else.
      curl_easy_setopt(curl, CURLOPT_PROXY, "");
      curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
      curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
      curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
      curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeouts_.connect_ms);
      curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeouts_.whole_ms);
      // Also while waiting for the first byte of the answer.
      curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, timeouts_.low_speed_bytes);
      curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, timeouts_.low_speed_seconds);
      curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, KeepBody);
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
      // Whatever the outcome (error status, broken read, time-out, the cap), the
      // bytes received so far are the reply; a request that never got an answer
      // leaves them empty.
      const CURLcode result = curl_easy_perform(curl);
      long status = 0;
      curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
      reply.status = static_cast<int>(status);
      if (result != CURLE_OK && status == 0) {
        reply.failure = curl_easy_strerror(result);
      } else if (status < 200 || status > 299) {
        reply.failure = "HTTP " + std::to_string(status);
      } else {
        reply.failure.clear();
      }
    }
    curl_slist_free_all(headers);
    curl_url_cleanup(url);
    curl_easy_cleanup(curl);
    return reply;
  }

 private:
  HttpTimeouts timeouts_;
};

}  // namespace

std::unique_ptr<HttpClient> CreateHttpClient(HttpTimeouts timeouts) {
  return std::make_unique<CurlHttpClient>(timeouts);
}

}  // namespace gamebox::platform::linux_
