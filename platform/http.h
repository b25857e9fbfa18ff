// One synchronous HTTP GET for the site lookup.
#pragma once

#include <string>

namespace gamebox::platform {

// What one request brought back.
struct HttpReply {
  int status = 0;     // the status of the last response (after redirects); 0 when none came
  std::string body;   // cut at 64 KiB; what arrived before a broken read
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // GET of an absolute "http://" address, sent as HTTP/1.0 with "Accept: */*" and
  // the lookup's user agent, no cache, no proxy, redirects followed (bounded),
  // connect time-out 10 s and whole request 30 s. The body comes whatever the status;
  // a request that could not be made gives status 0 and empty bytes.
  virtual HttpReply Get(const std::string& address) = 0;
};

inline constexpr std::size_t kMaxReplyBytes = 64 * 1024;
inline constexpr long kConnectTimeoutSeconds = 10;
inline constexpr long kRequestTimeoutSeconds = 30;
inline constexpr const char* kLookupUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

}  // namespace gamebox::platform
