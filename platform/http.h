// One synchronous HTTP GET for the site lookup.
#pragma once

#include <future>
#include <string>

namespace gamebox::platform {

// What one request brought back.
struct HttpReply {
  int status = 0;    // the status of the last response (after redirects); 0 when none came
  std::string body;  // cut at 64 KiB; what arrived before a broken read
  // Why no proper answer came, for a diagnostic line ("HTTP 404", "Couldn't connect
  // to server"); empty after a 2xx answer.
  std::string failure;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // GET of an absolute "http://" address, sent as HTTP/1.0 with "Accept: */*" and
  // the lookup's user agent, no cache, no proxy, redirects followed (bounded), within
  // the time bounds below. The body comes whatever the status;
  // a request that could not be made gives status 0 and empty bytes.
  virtual HttpReply Get(const std::string& address) = 0;
  // The same GET sent at once on a worker thread of its own; the reply is the future's.
  // The client outlives the future.
  virtual std::future<HttpReply> GetAhead(const std::string& address) {
    return std::async(std::launch::async, [this, address] { return Get(address); });
  }
};

inline constexpr std::size_t kMaxReplyBytes = 64 * 1024;

// Start-up waits for the lookup, so a service that accepts and never answers, or
// answers a byte now and then, must not keep every window away for long. A request
// that runs into a bound ends like a broken read.
struct HttpTimeouts {
  long connect_ms = 10'000;    // to have the connection, inside the whole
  long whole_ms = 10'000;      // the whole request, redirects included
  long low_speed_bytes = 1;    // a transfer slower than this many bytes a second ...
  long low_speed_seconds = 5;  // ... for this long is given up
};
inline constexpr const char* kLookupUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

}  // namespace gamebox::platform
