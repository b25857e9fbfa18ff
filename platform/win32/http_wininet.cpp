#include <windows.h>

#include <wininet.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/win32/undef_windows_macros.h"

#include "platform/codepage.h"
#include "platform/win32/win32_services.h"

namespace gamebox::platform::win32 {
namespace {

// One request, shared by the caller and the worker that performs it. The caller watches
// the transfer and gives up at the whole-request bound or when it stays below the low
// speed: it then takes what arrived so far and closes the session, which on Windows
// makes the worker's pending WinINet call return. Where that call goes on anyway (Wine
// keeps a pending send or read), the worker is left to end on its own; it holds its
// share of the request, and nothing it does later reaches the caller.
struct Request {
  std::mutex mutex;
  std::condition_variable finished_signal;
  bool finished = false;
  HttpReply reply;
  HINTERNET session = nullptr;
  DWORD stall_ms = 0;
};

void SetTimeout(HINTERNET handle, DWORD option, DWORD milliseconds) {
  InternetSetOptionW(handle, option, &milliseconds, sizeof milliseconds);
}

void Fail(Request& request, std::string why) {
  const DWORD error = GetLastError();
  std::lock_guard lock(request.mutex);
  request.reply.failure = std::move(why) + " (error " + std::to_string(error) + ")";
}

void Perform(Request& request, const std::wstring& address) {
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof parts;
  wchar_t host[INTERNET_MAX_HOST_NAME_LENGTH + 1] = {};
  parts.lpszHostName = host;
  parts.dwHostNameLength = static_cast<DWORD>(std::size(host));
  parts.dwUrlPathLength = 1;  // non-zero: point into `address`
  parts.dwExtraInfoLength = 1;
  // No ICU_DECODE / ICU_ESCAPE: the path and query go out as given.
  if (!InternetCrackUrlW(address.c_str(), static_cast<DWORD>(address.size()), 0, &parts)) {
    return Fail(request, "the address was refused");
  }
  std::wstring object;
  if (parts.lpszUrlPath) object.append(parts.lpszUrlPath, parts.dwUrlPathLength);
  if (parts.lpszExtraInfo) object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (object.empty()) object = L"/";

  HINTERNET connection =
      InternetConnectW(request.session, host, parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  if (!connection) return Fail(request, "no connection");
  const wchar_t* accept[] = {L"*/*", nullptr};
  HINTERNET http =
      HttpOpenRequestW(connection, L"GET", object.c_str(), L"HTTP/1.0", nullptr, accept,
                       INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE, 0);
  if (http) {
    SetTimeout(http, INTERNET_OPTION_RECEIVE_TIMEOUT, request.stall_ms);
    SetTimeout(http, INTERNET_OPTION_SEND_TIMEOUT, request.stall_ms);
    // No cache on the way may answer either (what INTERNET_FLAG_RELOAD does for the local one).
    HttpAddRequestHeadersW(http, L"Cache-Control: no-cache\r\nPragma: no-cache\r\n", static_cast<DWORD>(-1),
                           HTTP_ADDREQ_FLAG_ADD_IF_NEW);
    if (!HttpSendRequestW(http, nullptr, 0, nullptr, 0)) {
      Fail(request, "the request was not answered");
    } else {
      DWORD status = 0, size = sizeof status;
      if (HttpQueryInfoW(http, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) {
        std::lock_guard lock(request.mutex);
        request.reply.status = static_cast<int>(status);
        request.reply.failure = status >= 200 && status <= 299 ? std::string() : "HTTP " + std::to_string(status);
      }
      // Whatever the status: the body is the answer.
      char buffer[4096];
      DWORD got = 0;
      for (;;) {
        std::size_t room;
        {
          std::lock_guard lock(request.mutex);
          room = kMaxReplyBytes - request.reply.body.size();
        }
        if (room == 0) break;
        // What has arrived, so that a slow answer shows its progress to the watching caller.
        DWORD available = 0;
        if (!InternetQueryDataAvailable(http, &available, 0, 0) || available == 0) break;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>({room, sizeof buffer, available}));
        if (!InternetReadFile(http, buffer, want, &got) || got == 0) break;
        std::lock_guard lock(request.mutex);
        request.reply.body.append(buffer, got);
      }
    }
    InternetCloseHandle(http);
  } else {
    Fail(request, "the request could not be opened");
  }
  InternetCloseHandle(connection);
}

class WinInetClient final : public HttpClient {
 public:
  explicit WinInetClient(HttpTimeouts timeouts) : timeouts_(timeouts) {}

  HttpReply Get(const std::string& address) override {
    const std::wstring user_agent = GbkToWide(kLookupUserAgent);
    HINTERNET session = InternetOpenW(user_agent.c_str(), INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    if (!session) {
      HttpReply none;
      none.failure = "no Internet session (error " + std::to_string(GetLastError()) + ")";
      return none;
    }
    const DWORD stall_ms = static_cast<DWORD>(timeouts_.low_speed_seconds * 1000);
    SetTimeout(session, INTERNET_OPTION_CONNECT_TIMEOUT, static_cast<DWORD>(timeouts_.connect_ms));
    SetTimeout(session, INTERNET_OPTION_RECEIVE_TIMEOUT, stall_ms);
    SetTimeout(session, INTERNET_OPTION_SEND_TIMEOUT, stall_ms);

    auto request = std::make_shared<Request>();
    request->session = session;
    request->reply.failure = "no answer";
    request->stall_ms = stall_ms;
    std::thread worker([request, wide = GbkToWide(address)] {
      Perform(*request, wide);
      std::lock_guard lock(request->mutex);
      request->finished = true;
      request->finished_signal.notify_all();
    });
    WaitWhileItMoves(*request);
    HttpReply reply;
    bool finished;
    {
      std::lock_guard lock(request->mutex);
      reply = request->reply;
      finished = request->finished;
    }
    if (!finished) reply.failure = "no answer within the time allowed";
    InternetCloseHandle(session);
    if (finished) {
      worker.join();
    } else {
      worker.detach();
    }
    return reply;
  }

 private:
  // Returns when the request has finished, at the whole-request bound, or once fewer
  // than low_speed_bytes a second arrived over the last low_speed_seconds (nothing at
  // all while waiting for the answer counts as such).
  void WaitWhileItMoves(Request& request) const {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::milliseconds(timeouts_.whole_ms);
    const auto window = std::chrono::seconds(timeouts_.low_speed_seconds);
    const std::size_t least_in_window =
        static_cast<std::size_t>(timeouts_.low_speed_bytes * timeouts_.low_speed_seconds);
    std::deque<std::pair<Clock::time_point, std::size_t>> samples{{start, 0}};
    std::unique_lock lock(request.mutex);
    for (;;) {
      const auto next = std::min(deadline, Clock::now() + std::chrono::milliseconds(100));
      if (request.finished_signal.wait_until(lock, next, [&] { return request.finished; })) return;
      const auto now = Clock::now();
      if (now >= deadline) return;
      samples.emplace_back(now, request.reply.body.size());
      while (samples.size() > 1 && samples[1].first <= now - window) samples.pop_front();
      if (samples.front().first <= now - window && samples.back().second - samples.front().second < least_in_window) {
        return;
      }
    }
  }

  HttpTimeouts timeouts_;
};

}  // namespace

std::unique_ptr<HttpClient> CreateHttpClient(HttpTimeouts timeouts) {
  return std::make_unique<WinInetClient>(timeouts);
}

}  // namespace gamebox::platform::win32
