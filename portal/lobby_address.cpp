/*
 * Builds the lobby address with a signature in its query. PrepareLobbyAddress reads the clock and
 * the first disk once each and passes the results on as values. Disk signature and site name hash
 * into the terminal id; that id, the site name, the signing key and the time then hash into the
 * sign. The address comes last because it carries the id, the time and the sign. The helpers keep
 * no state, so equal inputs give an equal address.
 */
#include "portal/lobby_address.h"

#include "platform/diagnostics.h"
#include "platform/digest.h"

namespace gamebox::portal {

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian). Out-of-range
// days and months count on linearly, so a day 32 is the first of the next month.
std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
  // Month 14 becomes month 2 of the next year. Division truncates toward zero, so a month still at
  // 0 or below afterwards is moved into the year before by the next step.
  year += (month - 1) / 12;
  month = (month - 1) % 12 + 1;
  if (month <= 0) {
    month += 12;
    --year;
  }
  // Years are counted from March, which puts the leap day last: 1 March is day_of_year 0 and 29
  // February is 365, with no leap-year test.
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  const std::int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

constexpr std::int64_t kBaseSeconds = std::int64_t{8} * 3600;  // 1970-01-01 08:00:00

std::string LowerHex(const platform::Md5Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(digest.size() * 2);
  for (const std::uint8_t byte : digest) {
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0x0f]);
  }
  return hex;
}

std::uint32_t SumWords(const platform::IdentifyWords& words, std::size_t first, std::size_t last) {
  std::uint32_t sum = 0;
  for (std::size_t i = first; i <= last; ++i) sum += words[i];
  return sum;
}

}  // namespace

std::int32_t PortalSeconds(const platform::LocalDateTime& t) {
  const std::int64_t seconds =
      DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600LL + t.minute * 60LL + t.second - kBaseSeconds;
  // Only the low 32 bits count: from 2038-01-19 11:14:08 on the value wraps negative.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(seconds));
}

std::int32_t DiskSignatureFromIdentify(const platform::IdentifyWords& words) {
  // Only the low 16 bits of a survive the shift below, while b may carry into the upper half: a =
  // 1 and b = 0x10000 give 131072.
  const std::uint32_t a = std::uint32_t{words[1]} + words[3] + words[6] + words[21];
  // Serial number (10-19), then words 23-46: firmware revision and model number.
  const std::uint32_t b = SumWords(words, 10, 19) + SumWords(words, 23, 26) + SumWords(words, 27, 46);
  return static_cast<std::int32_t>((a << 16) + b);
}

std::string MakeTerminalId(std::int32_t disk_signature, std::string_view site_name) {
  std::string hashed = std::to_string(disk_signature);
  hashed.append(site_name).append("#");
  // Hex digits 8 to 23 of the 32, which are the middle 8 bytes of the digest.
  return LowerHex(platform::Md5(hashed)).substr(8, 16);
}

std::string MakeRequestSign(std::string_view terminal_id, std::string_view site_name, std::string_view signing_key,
                            std::string_view request_time) {
  std::string signed_text(terminal_id);
  signed_text.append(site_name).append(signing_key).append(request_time);
  return LowerHex(platform::Md5(signed_text));
}

std::string MakeLobbyAddress(std::string_view official_host, std::string_view terminal_id,
                             std::string_view request_time, std::string_view request_sign,
                             std::string_view client_version) {
  // The parts are joined as they are, without percent-encoding and without a scheme in front.
  std::string address(official_host);
  address.append("/client/index_2_0.asp?tid=").append(terminal_id);
  address.append("&time=").append(request_time);
  address.append("&sign=").append(request_sign);
  address.append("&version=").append(client_version);
  return address;
}

PortalValues PrepareLobbyAddress(const SiteValues& site, platform::Services& services) {
  PortalValues values;
  // This one reading goes into both the sign and the address. A second reading could differ, and
  // the time sent would no longer be the time signed.
  values.request_time = std::to_string(PortalSeconds(services.clock.Now()));
  const std::optional<platform::IdentifyWords> identify = services.disk.ReadFirstDisk();
  // Without disk data the signature is 0, so the terminal id then depends on the site name alone.
  const std::int32_t disk_signature = identify ? DiskSignatureFromIdentify(*identify) : 0;
  values.terminal_id = MakeTerminalId(disk_signature, site.site_name);
  if (services.settings.signing_key.empty()) {
    platform::Diagnose(
        "no signing key is set (GAMEBOX_SIGNING_KEY or SigningKey in gamebox.ini); "
        "the lobby address is signed with an empty key");
  }
  values.request_sign =
      MakeRequestSign(values.terminal_id, site.site_name, services.settings.signing_key, values.request_time);
  values.lobby_address = MakeLobbyAddress(site.official_host, values.terminal_id, values.request_time,
                                          values.request_sign, site.client_version);
  return values;
}

}  // namespace gamebox::portal
