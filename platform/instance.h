// One running program per site and user: a later start for the same site key asks the
// running one to show its window and ends.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/digest.h"

namespace gamebox::platform {

// Holds the site key for this process; destroying it lets the next start have it.
class InstanceClaim {
 public:
  virtual ~InstanceClaim() = default;
};

class SingleInstance {
 public:
  virtual ~SingleInstance() = default;
  // Claims `site_key` for this user. When no other process holds it, returns the claim;
  // while it lives, each later start's request runs `show_requested` on the
  // user-interface thread (from its event loop). When another process holds it, asks
  // that one to show itself and returns null. A failure of the machinery itself gives a
  // claim that holds nothing, so the program runs as it would without the rule.
  virtual std::unique_ptr<InstanceClaim> ClaimOrSignal(std::string_view site_key,
                                                       std::function<void()> show_requested) = 0;
};

// The site key made safe for a file or object name: the MD5 of its bytes, lower-case hex.
inline std::string InstanceName(std::string_view site_key) {
  constexpr std::string_view kHex = "0123456789abcdef";
  const Md5Digest digest = Md5(site_key);
  std::string hex;
  for (std::uint8_t byte : digest) {
    hex.push_back(kHex[byte >> 4]);
    hex.push_back(kHex[byte & 0x0f]);
  }
  return "gamebox-" + hex;
}

}  // namespace gamebox::platform
