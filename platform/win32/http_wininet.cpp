#include <windows.h>
#include <wininet.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/win32/undef_windows_macros.h"
#include "platform/codepage.h"
#include "platform/win32/win32_services.h"

namespace gamebox::platform::win32 {
namespace {

// One request, shared by the caller and the worker that performs it. The caller may
// give up at the overall bound: it then closes the session, which makes the worker's
// pending WinINet call return, and takes what arrived so far.
struct Request {
  std::mutex mutex;
  std::condition_variable finished_signal;
  bool finished = false;
  HttpReply reply;
  HINTERNET session = nullptr;
};

void SetTimeout(HINTERNET handle, DWORD option, DWORD milliseconds) {
  InternetSetOptionW(handle, option, &milliseconds, sizeof milliseconds);
}

void Perform(Request& request, const std::wstring& address) {
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof parts;
  wchar_t host[INTERNET_MAX_HOST_NAME_LENGTH + 1] = {};
  parts.lpszHostName = host;
  parts.dwHostNameLength = static_cast<DWORD>(std::size(host));
  parts.dwUrlPathLength = 1;   // non-zero: point into `address`
  parts.dwExtraInfoLength = 1;
  // No ICU_DECODE / ICU_ESCAPE: the path and query go out as given.
  if (!InternetCrackUrlW(address.c_str(), static_cast<DWORD>(address.size()), 0, &parts)) return;
  std::wstring object;
  if (parts.lpszUrlPath) object.append(parts.lpszUrlPath, parts.dwUrlPathLength);
  if (parts.lpszExtraInfo) object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (object.empty()) object = L"/";

  HINTERNET connection = InternetConnectW(request.session, host, parts.nPort, nullptr, nullptr,
                                          INTERNET_SERVICE_HTTP, 0, 0);
  if (!connection) return;
  const wchar_t* accept[] = {L"*/*", nullptr};
  HINTERNET http = HttpOpenRequestW(connection, L"GET", object.c_str(), L"HTTP/1.0", nullptr, accept,
                                    INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE, 0);
  if (http) {
    // No cache on the way may answer either (what INTERNET_FLAG_RELOAD does for the local one).
    HttpAddRequestHeadersW(http, L"Cache-Control: no-cache\r\nPragma: no-cache\r\n", static_cast<DWORD>(-1),
                           HTTP_ADDREQ_FLAG_ADD_IF_NEW);
    if (HttpSendRequestW(http, nullptr, 0, nullptr, 0)) {
      DWORD status = 0, size = sizeof status;
      if (HttpQueryInfoW(http, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) {
        std::lock_guard lock(request.mutex);
        request.reply.status = static_cast<int>(status);
      }
      char buffer[4096];
      DWORD got = 0;
      for (;;) {
        std::size_t room;
        {
          std::lock_guard lock(request.mutex);
          room = kMaxReplyBytes - request.reply.body.size();
        }
        if (room == 0) break;
        const DWORD want = static_cast<DWORD>(room < sizeof buffer ? room : sizeof buffer);
        if (!InternetReadFile(http, buffer, want, &got) || got == 0) break;
        std::lock_guard lock(request.mutex);
        request.reply.body.append(buffer, got);
      }
    }
    InternetCloseHandle(http);
  }
  InternetCloseHandle(connection);
}

class WinInetClient final : public HttpClient {
 public:
  HttpReply Get(const std::string& address) override {
    const std::wstring user_agent = GbkToWide(kLookupUserAgent);
    HINTERNET session = InternetOpenW(user_agent.c_str(), INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    if (!session) return {};
    SetTimeout(session, INTERNET_OPTION_CONNECT_TIMEOUT, kConnectTimeoutSeconds * 1000);
    SetTimeout(session, INTERNET_OPTION_RECEIVE_TIMEOUT, kRequestTimeoutSeconds * 1000);
    SetTimeout(session, INTERNET_OPTION_SEND_TIMEOUT, kRequestTimeoutSeconds * 1000);

    auto request = std::make_shared<Request>();
    request->session = session;
    std::thread worker([request, wide = GbkToWide(address)] {
      Perform(*request, wide);
      std::lock_guard lock(request->mutex);
      request->finished = true;
      request->finished_signal.notify_all();
    });
    {
      std::unique_lock lock(request->mutex);
      request->finished_signal.wait_for(lock, std::chrono::seconds(kRequestTimeoutSeconds),
                                        [&] { return request->finished; });
    }
    // Closing the session ends a request still running; the worker then returns.
    InternetCloseHandle(session);
    worker.join();
    std::lock_guard lock(request->mutex);
    return request->reply;
  }
};

}  // namespace

std::unique_ptr<HttpClient> CreateHttpClient() { return std::make_unique<WinInetClient>(); }

}  // namespace gamebox::platform::win32
