#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "platform/linux/linux_services.h"
#include "platform/linux/lookup_server_fixture.h"

namespace gamebox::platform::linux_ {
namespace {

using namespace std::string_literals;
using testing::LoggedRequest;
using testing::LookupServer;
using testing::ScopedEnv;

class CurlHttpClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new LookupServer(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override { ASSERT_NE(server_->port(), 0) << "the fixture server did not start"; }

  // The requests logged while `run` ran.
  template <typename Run>
  std::vector<LoggedRequest> RequestsDuring(Run run) {
    const std::size_t before = server_->Requests().size();
    run();
    std::vector<LoggedRequest> all = server_->Requests();
    return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
  }

  static LookupServer* server_;
};

LookupServer* CurlHttpClientTest::server_ = nullptr;

TEST_F(CurlHttpClientTest, ReturnsTheStatusAndTheBodyByteForByte) {
  struct Case {
    std::string key;
    int status;
    std::string body;
  } cases[] = {
      {"len0", 200, ""},
      {"len1", 200, "a"},
      {"len2", 200, "ab"},
      {"crlf", 200, "abc\r\n"},
      {"zero-inside", 200, "ab\0cd"s},
      {"zero-start", 200, "\0abc"s},
      {"status500", 500, "<html><body>server error</body></html>"},
      {"status404", 404, "<html>Not Found</html>"},
      {"status204", 204, ""},
      {"broken", 200, "partial"},   // the connection closed before the announced length
      {"redirect", 200, "landed"},  // the status of the last response
  };
  auto http = CreateHttpClient();
  for (const Case& c : cases) {
    const HttpReply reply = http->Get(server_->Address(c.key));
    EXPECT_EQ(reply.status, c.status) << c.key;
    EXPECT_EQ(reply.body, c.body) << c.key;
  }
}

TEST_F(CurlHttpClientTest, SendsHttp10WithTheLookupHeadersAndTheKeyAsGiven) {
  auto http = CreateHttpClient();
  const std::string key = "a b\xd3\xce&x=%41/../y";
  const auto requests = RequestsDuring([&] { EXPECT_EQ(http->Get(server_->Address(key)).body, "name-" + key); });
  ASSERT_EQ(requests.size(), 1u);
  const LoggedRequest& r = requests[0];
  EXPECT_EQ(r.request_line, "GET /api/mysite.asp?site=a b\\xd3\\xce&x=%41/../y HTTP/1.0");
  EXPECT_EQ(r.problems, "none");
  auto has = [&](const std::string& header) {
    return std::find(r.headers.begin(), r.headers.end(), header) != r.headers.end();
  };
  EXPECT_TRUE(has("Accept: */*"));
  EXPECT_TRUE(has("User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)"));
  EXPECT_TRUE(has("Cache-Control: no-cache"));
  EXPECT_TRUE(has("Pragma: no-cache"));
  EXPECT_TRUE(has("Host: " + server_->host()));
}

TEST_F(CurlHttpClientTest, FollowsRedirectsWithTheSameHeadersButOnlyTenTimes) {
  auto http = CreateHttpClient();
  auto requests = RequestsDuring([&] { EXPECT_EQ(http->Get(server_->Address("redirect")).body, "landed"); });
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].request_line, "GET /api/mysite.asp?site=redirected HTTP/1.0");
  EXPECT_EQ(requests[1].problems, "none");

  requests = RequestsDuring([&] {
    const HttpReply loop = http->Get(server_->Address("redirect-loop"));
    EXPECT_EQ(loop.status, 302);
    EXPECT_EQ(loop.body, "");
  });
  EXPECT_EQ(requests.size(), 11u);  // the first request and ten redirects
}

TEST_F(CurlHttpClientTest, EndlessBodyIsCutAt64KiB) {
  auto http = CreateHttpClient();
  const std::string body = http->Get(server_->Address("endless")).body;
  ASSERT_EQ(body.size(), kMaxReplyBytes);
  EXPECT_EQ(body.substr(0, 20), "0123456789abcdef0123");
  EXPECT_EQ(body.substr(body.size() - 16), "0123456789abcdef");
}

// Seconds one request took.
template <typename Run>
double SecondsOf(Run run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The fixture would hold each of these for two minutes. With the whole-request bound far
// away, only giving up on a transfer slower than 1 byte/s can end them early.
TEST_F(CurlHttpClientTest, ATransferSlowerThanTheLowSpeedLimitIsGivenUp) {
  auto http =
      CreateHttpClient({.connect_ms = 10'000, .whole_ms = 60'000, .low_speed_bytes = 1, .low_speed_seconds = 1});
  HttpReply reply;
  EXPECT_LT(SecondsOf([&] { reply = http->Get(server_->Address("hang")); }), 30);
  EXPECT_EQ(reply.status, 0);  // no answer: a failed request
  EXPECT_EQ(reply.body, "");
  EXPECT_LT(SecondsOf([&] { reply = http->Get(server_->Address("drip-slow")); }), 30);
  EXPECT_EQ(reply.status, 200);  // like a broken read: what came so far
  EXPECT_LE(reply.body.size(), 2u);
}

// A drip fast enough for the low-speed limit still ends at the whole-request bound.
TEST_F(CurlHttpClientTest, TheWholeRequestIsBounded) {
  auto http =
      CreateHttpClient({.connect_ms = 10'000, .whole_ms = 2'000, .low_speed_bytes = 1, .low_speed_seconds = 60});
  HttpReply reply;
  EXPECT_LT(SecondsOf([&] { reply = http->Get(server_->Address("drip-fast")); }), 30);
  EXPECT_EQ(reply.status, 200);
  EXPECT_GE(reply.body.size(), 1u);
  EXPECT_EQ(reply.body.substr(0, 1), "a");
}

TEST(HttpTimeoutsTest, TheLookupBounds) {
  const HttpTimeouts bounds;
  EXPECT_EQ(bounds.whole_ms, 10'000);
  EXPECT_EQ(bounds.connect_ms, 10'000);
  EXPECT_EQ(bounds.low_speed_bytes, 1);
  EXPECT_EQ(bounds.low_speed_seconds, 5);
}

TEST_F(CurlHttpClientTest, IgnoresProxiesFromTheEnvironment) {
  ScopedEnv http_proxy("http_proxy", "http://127.0.0.1:1");
  ScopedEnv http_proxy_upper("HTTP_PROXY", "http://127.0.0.1:1");
  ScopedEnv all_proxy("all_proxy", "http://127.0.0.1:1");
  ScopedEnv all_proxy_upper("ALL_PROXY", "http://127.0.0.1:1");
  ScopedEnv no_proxy("no_proxy", nullptr);
  ScopedEnv no_proxy_upper("NO_PROXY", nullptr);
  auto http = CreateHttpClient();
  const auto requests = RequestsDuring([&] { EXPECT_EQ(http->Get(server_->Address("len2")).body, "ab"); });
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].problems, "none");  // origin form, no proxy headers
}

// A port nobody listens on: bound and closed again.
int ClosedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

TEST(CurlHttpClientFailureTest, RequestsThatCannotBeMadeGiveEmpty) {
  auto http = CreateHttpClient({.connect_ms = 1'000, .whole_ms = 2'000});
  const std::string refused = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/api/mysite.asp?site=abc";
  for (const std::string& address : {refused, "http://host.invalid/api/mysite.asp?site=abc"s,
                                     "http://127.0.0.1:1/api/mysite.asp?site=a\r\nX-Injected: 1"s, ""s}) {
    const HttpReply reply = http->Get(address);
    EXPECT_EQ(reply.status, 0) << address;
    EXPECT_EQ(reply.body, "") << address;
  }
}

// The wait before the toolkit is loaded ends once each request sent ahead has its socket
// or has ended without one; a request that never ended is what a stuck wait would look like.
TEST_F(CurlHttpClientTest, TheWaitForRequestsUnderWayEndsAtTheirSocketOrTheirEnd) {
  auto http =
      CreateHttpClient({.connect_ms = 10'000, .whole_ms = 60'000, .low_speed_bytes = 1, .low_speed_seconds = 1});
  const std::string unanswered = server_->Address("hang");
  const std::string refused = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
  for (const std::string& address : {unanswered, refused, "http://host.invalid/"s, "http://host\x01/"s}) {
    std::future<HttpReply> reply = http->GetAhead(address);
    WaitForRequestsUnderWay(std::chrono::hours(1));  // a wait that missed the request would hang here
    if (address == unanswered) {
      EXPECT_EQ(reply.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "returned at the socket";
    }
    EXPECT_EQ(reply.get().status, 0) << address;
  }
  WaitForRequestsUnderWay(std::chrono::hours(1));  // none on its way: at once
}

}  // namespace
}  // namespace gamebox::platform::linux_
