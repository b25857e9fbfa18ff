// One synchronous HTTP GET for the site lookup.
#pragma once

#include <string>

namespace gamebox::platform {

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // GET of an absolute "http://" address, sent as HTTP/1.0 with "Accept: */*" and
  // the lookup's user agent, no cache, no proxy, redirects followed (bounded),
  // connect time-out 10 s and whole request 30 s. Returns the body whatever the
  // status, cut at 64 KiB; what arrived before a broken read; empty bytes when the
  // request could not be made.
  virtual std::string Get(const std::string& address) = 0;
  // Why the last Get had no proper answer, for a diagnostic line ("HTTP 404",
  // "Couldn't connect to server"); empty after a 200 answer.
  virtual std::string LastFailure() const { return {}; }
};

inline constexpr std::size_t kMaxReplyBytes = 64 * 1024;
inline constexpr long kConnectTimeoutSeconds = 10;
inline constexpr long kRequestTimeoutSeconds = 30;
inline constexpr const char* kLookupUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

}  // namespace gamebox::platform
