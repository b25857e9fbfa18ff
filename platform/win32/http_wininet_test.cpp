/*
 * Runs the HTTP client against a small blocking server on loopback. Each test builds a server with
 * a canned reply and makes one GET on its own thread, while the server's thread records the
 * request head and answers. The test then compares the status, the body and, for the timeout
 * tests, the time taken. The system picks the port, so a server must exist before its address can
 * be formed. The socket headers stand first because <windows.h> would otherwise bring in the older
 * socket header, whose declarations clash with <winsock2.h>.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/win32/undef_windows_macros.h"

#include "platform/http.h"
#include "platform/win32/win32_services.h"

namespace gamebox::platform::win32 {
namespace {

// A one-request server on 127.0.0.1: records the request head, sends `reply`, closes.
// With a pause it then keeps the connection, sending one more byte after each pause
// (none for a pause of -1) until it is destroyed.
class OneShotServer {
 public:
  // Binds and listens before the thread starts, so a client may connect as soon as the constructor
  // returns: the backlog holds the connection until Serve accepts it.
  explicit OneShotServer(std::string reply, std::chrono::milliseconds pause = std::chrono::milliseconds(0))
      : reply_(std::move(reply)), pause_(pause) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the address is still zero, which asks the system for a free one; getsockname
    // below reads back which one it gave.
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 1);
    int length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  // The order matters: the flag ends the pause loop, closing the listener frees an accept that no
  // client ever reached, and only then can the join return. The members Serve uses and the socket
  // library must outlive the thread.
  ~OneShotServer() {
    stop_ = true;
    closesocket(listener_);
    thread_.join();
    WSACleanup();
  }
  int port() const { return port_; }
  // Serve stops adding to the head before it sends the first reply byte, so read this only after a
  // reply has come back.
  const std::string& request() const { return request_; }

 private:
  void Serve() {
    SOCKET client = accept(listener_, nullptr, nullptr);
    if (client == INVALID_SOCKET) return;
    char buffer[4096];
    // The head may arrive in several pieces, so reading goes on until the blank line that ends it.
    // A GET has no body to wait for; a closed or broken connection ends the loop too.
    while (request_.find("\r\n\r\n") == std::string::npos) {
      const int got = recv(client, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      request_.append(buffer, got);
    }
    std::size_t sent = 0;
    // One send may take only part of a long reply. A client that stops reading early, as at the
    // body limit, may make send fail, which just ends the loop.
    while (sent < reply_.size()) {
      const int n = send(client, reply_.data() + sent, static_cast<int>(reply_.size() - sent), 0);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    // With a negative pause the loop below never gets as far as sending, so the 50 ms is only a
    // filler.
    const auto step = pause_.count() < 0 ? std::chrono::milliseconds(50) : pause_;
    // Sleeps 10 ms at a time instead of a whole pause, so the destructor does not have to wait out
    // a pause of 3000 ms. A pause of zero skips the loop and closes at once.
    for (auto last = std::chrono::steady_clock::now(); pause_.count() != 0 && !stop_;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (pause_.count() < 0 || std::chrono::steady_clock::now() - last < step) continue;
      last = std::chrono::steady_clock::now();
      if (send(client, "x", 1, 0) != 1) break;
    }
    shutdown(client, SD_BOTH);
    closesocket(client);
  }

  std::string reply_;
  std::chrono::milliseconds pause_;
  // Atomic because the destroying thread sets it while the server thread reads it.
  std::atomic<bool> stop_ = false;
  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  std::string request_;
  std::thread thread_;
};

std::string Address(const OneShotServer& server, const std::string& key) {
  return "http://127.0.0.1:" + std::to_string(server.port()) + "/api/mysite.asp?site=" + key;
}

// The server offers 100 * 1024 = 102400 bytes and declares that length, so a body of exactly
// kMaxReplyBytes comes from the client's cut and not from a short reply.
TEST(Win32Http, SendsTheLookupRequestAndCutsTheBodyAt64KiB) {
  const std::string body(100 * 1024, 'x');
  OneShotServer server("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  const HttpReply reply = CreateHttpClient()->Get(Address(server, "abc"));
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body.size(), kMaxReplyBytes);
  const std::string& request = server.request();
  // Searching backwards from position 0 can match only at the very start, so this checks that the
  // request line comes first.
  EXPECT_EQ(request.rfind("GET /api/mysite.asp?site=abc HTTP/1.0\r\n", 0), 0u) << request;
  EXPECT_NE(request.find("\r\nAccept: */*\r\n"), std::string::npos) << request;
  EXPECT_NE(request.find("\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\n"), std::string::npos)
      << request;
  EXPECT_NE(request.find("no-cache"), std::string::npos) << request;
}

// An error status still brings its body. The last case declares 1000 bytes but sends 7 and closes:
// the client keeps the status and the 7 bytes.
TEST(Win32Http, TheStatusAndTheBodyAndWhatArrivedBeforeABreak) {
  struct Case {
    const char* reply;
    int status;
    const char* body;
  } cases[] = {
      {"HTTP/1.0 500 Internal Server Error\r\nContent-Length: 4\r\n\r\noops", 500, "oops"},
      {"HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found", 404, "not found"},
      {"HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\npartial", 200, "partial"},
  };
  for (const auto& c : cases) {
    OneShotServer server(c.reply);
    const HttpReply reply = CreateHttpClient()->Get(Address(server, "k"));
    EXPECT_EQ(reply.status, c.status) << c.reply;
    EXPECT_EQ(reply.body, c.body) << c.reply;
  }
}

// Seconds one call took.
template <typename Run>
double SecondsOf(Run run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each server would hold the connection until the test ends. With the whole-request
// bound far away, only giving up on a transfer slower than 1 byte/s ends them early.
TEST(Win32Http, ATransferSlowerThanTheLowSpeedLimitIsGivenUp) {
  const HttpTimeouts bounds{.connect_ms = 10'000, .whole_ms = 60'000, .low_speed_bytes = 1, .low_speed_seconds = 1};
  {
    OneShotServer silent("", std::chrono::milliseconds(-1));  // accepts and never answers
    HttpReply reply;
    // 30 seconds lies well above the one-second low-speed window and well below the 60-second
    // whole bound, so passing shows which of the two ended the call.
    EXPECT_LT(SecondsOf([&] { reply = CreateHttpClient(bounds)->Get(Address(silent, "k")); }), 30);
    EXPECT_EQ(reply.status, 0);
    EXPECT_EQ(reply.body, "");
  }
  {
    // One byte in three seconds is below 1 byte/s. The reply has no Content-Length, so its body
    // would end only when the connection closes.
    OneShotServer slow("HTTP/1.0 200 OK\r\n\r\n", std::chrono::milliseconds(3000));
    HttpReply reply;
    EXPECT_LT(SecondsOf([&] { reply = CreateHttpClient(bounds)->Get(Address(slow, "k")); }), 30);
    EXPECT_EQ(reply.status, 200);  // like a broken read: what came so far
    // The extra bytes leave at about 3, 6 and 9 seconds, so two at most means the client gave up
    // before the third.
    EXPECT_LE(reply.body.size(), 2u);
  }
}

// A drip fast enough for the low-speed limit still ends at the whole-request bound.
TEST(Win32Http, TheWholeRequestIsBounded) {
  // The limits are swapped here: 200 ms a byte is about 5 bytes/s, above the low-speed limit,
  // whose window of 60 seconds is also far longer than the 2-second whole bound.
  const HttpTimeouts bounds{.connect_ms = 10'000, .whole_ms = 2'000, .low_speed_bytes = 1, .low_speed_seconds = 60};
  OneShotServer drip("HTTP/1.0 200 OK\r\n\r\n", std::chrono::milliseconds(200));
  HttpReply reply;
  EXPECT_LT(SecondsOf([&] { reply = CreateHttpClient(bounds)->Get(Address(drip, "k")); }), 30);
  EXPECT_EQ(reply.status, 200);
  EXPECT_GE(reply.body.size(), 1u);
}

}  // namespace
}  // namespace gamebox::platform::win32
