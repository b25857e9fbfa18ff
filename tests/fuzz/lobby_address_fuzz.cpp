// The lobby address and its signature: the portal clock against the standard calendar,
// the digests' form, and the address read back into its fields.
// Input: 6 x 2 bytes of date and time, 2 x 16 bytes of disk words, then
// site name \n signing key \n official host.
#include <chrono>
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "platform/digest.h"
#include "portal/lobby_address.h"

namespace {

bool IsLowerHex(std::string_view s) { return s.find_first_not_of("0123456789abcdef") == std::string_view::npos; }

std::int64_t Signed16(const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] | (p[1] << 8)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace portal = gamebox::portal;
  constexpr std::size_t kHead = 12 + 32;
  if (size < kHead) return 0;
  gamebox::platform::LocalDateTime t;
  t.year = static_cast<int>(Signed16(data));
  t.month = static_cast<int>(Signed16(data + 2));
  t.day = static_cast<int>(Signed16(data + 4));
  t.hour = static_cast<int>(Signed16(data + 6));
  t.minute = static_cast<int>(Signed16(data + 8));
  t.second = static_cast<int>(Signed16(data + 10));

  // Every field counts on linearly: one more second, minute, hour or day moves the clock by as much.
  const std::int32_t seconds = portal::PortalSeconds(t);
  auto moved = [&](int gamebox::platform::LocalDateTime::*field) {
    gamebox::platform::LocalDateTime u = t;
    ++(u.*field);
    return static_cast<std::uint32_t>(portal::PortalSeconds(u)) - static_cast<std::uint32_t>(seconds);
  };
  FUZZ_CHECK(moved(&gamebox::platform::LocalDateTime::second) == 1);
  FUZZ_CHECK(moved(&gamebox::platform::LocalDateTime::minute) == 60);
  FUZZ_CHECK(moved(&gamebox::platform::LocalDateTime::hour) == 3600);
  FUZZ_CHECK(moved(&gamebox::platform::LocalDateTime::day) == 86400);
  // A real calendar date agrees with the standard calendar (seconds since 1970-01-01 08:00).
  const std::chrono::year_month_day date{std::chrono::year{t.year}, std::chrono::month(static_cast<unsigned>(t.month)),
                                         std::chrono::day(static_cast<unsigned>(t.day))};
  if (t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && date.ok()) {
    const std::int64_t days = std::chrono::sys_days(date).time_since_epoch().count();
    const std::int64_t expected = days * 86400 + t.hour * 3600LL + t.minute * 60LL + t.second - 8 * 3600;
    FUZZ_CHECK(seconds == static_cast<std::int32_t>(static_cast<std::uint32_t>(expected)));
  }

  gamebox::platform::IdentifyWords words{};
  std::memcpy(words.data(), data + 12, 32);  // words 0-15: the ones below the model number vary
  const std::int32_t disk = portal::DiskSignatureFromIdentify(words);
  gamebox::platform::IdentifyWords other = words;
  other[2] += 1;  // not one of the words the signature reads
  FUZZ_CHECK(portal::DiskSignatureFromIdentify(other) == disk);

  const auto fields = gamebox::fuzz::Fields(gamebox::fuzz::AsText(data + kHead, size - kHead), 3);
  const std::string_view site = fields[0], key = fields[1], host = fields[2];
  const std::string terminal_id = portal::MakeTerminalId(disk, site);
  FUZZ_CHECK(terminal_id.size() == 16 && IsLowerHex(terminal_id));
  FUZZ_CHECK(terminal_id == portal::MakeTerminalId(disk, site));
  const std::string time = std::to_string(seconds);
  const std::string sign = portal::MakeRequestSign(terminal_id, site, key, time);
  FUZZ_CHECK(sign.size() == 32 && IsLowerHex(sign));
  // The signature is the digest of the four values side by side.
  const gamebox::platform::Md5Digest digest =
      gamebox::platform::Md5(terminal_id + std::string(site) + std::string(key) + time);
  static constexpr char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < digest.size(); ++i)
    FUZZ_CHECK(sign[2 * i] == kHex[digest[i] >> 4] && sign[2 * i + 1] == kHex[digest[i] & 15]);

  // The address reads back into its fields.
  const std::string address = portal::MakeLobbyAddress(host, terminal_id, time, sign, "2.0");
  const std::string expected_tail =
      "/client/index_2_0.asp?tid=" + terminal_id + "&time=" + time + "&sign=" + sign + "&version=2.0";
  FUZZ_CHECK(address == std::string(host) + expected_tail);
  FUZZ_CHECK(address.find("&sign=", host.size()) == host.size() + 26 + 16 + 6 + time.size());
  return 0;
}
