// The signed lobby address: the terminal id from the first disk, the start time on
// the portal's clock, and the signature over them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/disk_identity.h"
#include "platform/services.h"
#include "portal/site_identity.h"

namespace gamebox::portal {

// Written once at start-up.
struct PortalValues {
  std::string request_time;
  std::string terminal_id;   // 16 lower-case hex digits
  std::string request_sign;  // 32 lower-case hex digits
  std::string lobby_address;
};

// Seconds from 1970-01-01 08:00:00 to t, both read as calendar date-times, held in
// a signed 32-bit integer (wrapping).
std::int32_t PortalSeconds(const platform::LocalDateTime& t);
std::int32_t DiskSignatureFromIdentify(const platform::IdentifyWords& words);
std::string MakeTerminalId(std::int32_t disk_signature, std::string_view site_name);
std::string MakeRequestSign(std::string_view terminal_id, std::string_view site_name, std::string_view signing_key,
                            std::string_view request_time);
std::string MakeLobbyAddress(std::string_view official_host, std::string_view terminal_id,
                             std::string_view request_time, std::string_view request_sign,
                             std::string_view client_version);

PortalValues PrepareLobbyAddress(const SiteValues& site, platform::Services& services);

}  // namespace gamebox::portal
