/*
 * Checks the lobby address from its parts up to the whole. The first tests feed tables of fixed
 * inputs to the single helpers and compare with known numbers and digests. The later ones run
 * PrepareLobbyAddress on fake services, where clock, disk and signing key are set by hand, and
 * expect the same values to come out in the finished address. The last one also collects the
 * diagnostic lines.
 */
#include "portal/lobby_address.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/diagnostics.h"
#include "platform/memory/fake_services.h"

namespace gamebox::portal {
namespace {

using platform::IdentifyWords;
using platform::LocalDateTime;
using platform::memory::FakeServices;

// Expected values below were computed independently with Python (datetime, hashlib).

TEST(PortalSecondsTest, CountsFromEightOClockAndWrapsAt32Bits) {
  // The cases sit on both sides of each edge: the base time, a leap day, the signed 32-bit limit
  // and the full 32-bit turn, where 2^32 seconds after the base the count is 0 again. At 08:00 the
  // result is a whole number of days: 2026-12-20 is 20807 days, times 86400 gives 1797724800.
  struct Case {
    LocalDateTime t;
    // The lowest value is written as -2147483647 - 1 in the table because the literal 2147483648
    // does not fit a 32-bit int.
    std::int32_t seconds;
  } cases[] = {
      {{1970, 1, 1, 8, 0, 0}, 0},
      {{1970, 1, 1, 7, 59, 59}, -1},
      {{1970, 1, 1, 0, 0, 0}, -28800},
      {{1950, 6, 1, 0, 0, 0}, -618134400},
      {{2000, 2, 29, 12, 34, 56}, 951798896},
      {{2024, 3, 1, 0, 0, 0}, 1709222400},
      {{2026, 12, 20, 8, 0, 0}, 1797724800},
      {{2038, 1, 19, 11, 14, 7}, 2147483647},
      {{2038, 1, 19, 11, 14, 8}, -2147483647 - 1},
      {{2106, 2, 7, 14, 28, 15}, -1},
      {{2106, 2, 7, 14, 28, 16}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PortalSeconds(c.t), c.seconds)
        << c.t.year << "-" << c.t.month << "-" << c.t.day << " " << c.t.hour << ":" << c.t.minute << ":" << c.t.second;
  }
}

// Gives every word the fill value first and then overwrites the listed ones, so a case names only
// the words that matter to it.
IdentifyWords Words(std::initializer_list<std::pair<int, std::uint16_t>> set, std::uint16_t fill = 0) {
  IdentifyWords words;
  words.fill(fill);
  for (const auto& [index, value] : set) words[index] = value;
  return words;
}

TEST(DiskSignatureFromIdentifyTest, SumsGeometryHighAndStringFieldsLowWithWrapAround) {
  // For the typical drive the geometry words add up to 16465, which shifted left by 16 is
  // 1079050240; the string words add up to 92200, and together they make 1079142440. With every
  // word 0xffff both effects meet: the high sum loses its upper bits, the low sum carries, and the
  // total wraps to 1966046.
  struct Case {
    const char* what;
    IdentifyWords words;
    std::int32_t signature;
  } cases[] = {
      {"all zero", Words({}), 0},
      {"typical drive",
       Words({{1, 16383},
              {3, 16},
              {6, 63},
              {21, 3},
              {10, 0x5744},
              {19, 0x2020},
              {23, 0x3830},
              {26, 0x4130},
              {27, 0x5744},
              {46, 0x2020}}),
       1079142440},
      {"words outside the fields do not count",
       Words({{0, 0xffff},
              {2, 0xffff},
              {4, 0xffff},
              {9, 0xffff},
              {20, 0xffff},
              {22, 0xffff},
              {47, 0xffff},
              {255, 0xffff}}),
       0},
      {"top bit set reads negative", Words({{1, 0x8000}, {10, 5}}), -2147483643},
      {"A beyond 16 bits is shifted out", Words({{1, 0xffff}, {3, 1}, {10, 7}}), 7},
      {"B carries into the high half", Words({{1, 1}, {10, 0xffff}, {11, 1}}), 131072},
      {"every word 0xffff", Words({}, 0xffff), 1966046},
  };
  for (const Case& c : cases) EXPECT_EQ(DiskSignatureFromIdentify(c.words), c.signature) << c.what;
}

TEST(MakeTerminalIdTest, IsTheMiddleOfTheDigestOfSignatureNameAndHash) {
  // The names are hashed byte for byte: a trailing line break, surrounding spaces or an empty name
  // each go into the digest. The lowest signature shows that the minus sign is part of the hashed
  // text.
  struct Case {
    std::int32_t signature;
    std::string site_name, terminal_id;
  } cases[] = {
      {0, "qolvi", "cd7cff9bef52348f"},              // md5("0qolvi#")
      {-2147483647 - 1, "abc", "b9f8f385a769993a"},  // md5("-2147483648abc#")
      {-2147483643, "abc", "4931a51a4a208da6"},
      {1, "abc\r\n", "e9a69b2f04e6c18e"},  // md5("1abc\r\n#")
      {0, "abc\r\n", "51fc4ad9bcb23bbf"},
      {0, " x y ", "16b02766f7a42129"},
      {0, "ab", "f3117c3e0a0f4db6"},
      {0, "", "70402dba46951ac1"},                  // md5("0#")
      {0, "\xd3\xce\xcf\xb7", "239dceb0e607c39c"},  // GBK bytes hashed as they are
  };
  for (const Case& c : cases) {
    const std::string id = MakeTerminalId(c.signature, c.site_name);
    EXPECT_EQ(id, c.terminal_id) << c.signature << " " << c.site_name;
    EXPECT_EQ(id.size(), 16u);
  }
}

TEST(MakeRequestSignTest, SignsIdNameKeyAndTimeInThatOrderWithoutSeparators) {
  // The third case has the id, name, key and time that the fake services give below, so its sign
  // must turn up again in the finished address. The last one is the MD5 of no text at all.
  struct Case {
    std::string terminal_id, site_name, key, time, sign;
  } cases[] = {
      {"0123456789abcdef", "site", "KKKKKKKKKK", "1234", "0b0c68c0a291772a9af93b887056142e"},
      {"0123456789abcdef", "ab\r\n", "KKKKKKKKKK", "-5", "0b8ae3f7d78b6d93bb1302c2ca9c2a1e"},
      {"cd7cff9bef52348f", "qolvi", "0123456789", "1797724800", "372e73162bf95b5c0e1c54166925b57d"},
      {"", "", "", "", "d41d8cd98f00b204e9800998ecf8427e"},
  };
  for (const Case& c : cases) {
    const std::string sign = MakeRequestSign(c.terminal_id, c.site_name, c.key, c.time);
    EXPECT_EQ(sign, c.sign) << c.site_name;
    EXPECT_EQ(sign.size(), 32u);
  }
}

TEST(MakeLobbyAddressTest, KeysInOrderNothingEncodedNoScheme) {
  EXPECT_EQ(MakeLobbyAddress("www.abc.com", "0123456789abcdef", "-5", "s1gn", "2.0"),
            "www.abc.com/client/index_2_0.asp?tid=0123456789abcdef&time=-5&sign=s1gn&version=2.0");
  // A space and a line break inside the host pass through unchanged.
  EXPECT_EQ(MakeLobbyAddress("www.a b\r\n.com", "t", "1", "s", "2.0"),
            "www.a b\r\n.com/client/index_2_0.asp?tid=t&time=1&sign=s&version=2.0");
}

TEST(PrepareLobbyAddressTest, UnreadableDiskCountsAsSignatureZero) {
  FakeServices fake;  // clock 2026-12-20 08:00:00, signing key 0123456789, no disk data
  // Signature 0 and the name qolvi give the id from the first case of the terminal id test, so
  // this checks how the pieces are joined.
  const PortalValues v = PrepareLobbyAddress(DeriveSiteValues("qolvi"), fake.services);
  EXPECT_EQ(v.request_time, "1797724800");
  EXPECT_EQ(v.terminal_id, "cd7cff9bef52348f");
  EXPECT_EQ(v.request_sign, "372e73162bf95b5c0e1c54166925b57d");
  EXPECT_EQ(v.lobby_address,
            "www.qolvi.com/client/index_2_0.asp?tid=cd7cff9bef52348f&time=1797724800"
            "&sign=372e73162bf95b5c0e1c54166925b57d&version=2.0");
}

TEST(PrepareLobbyAddressTest, UsesDiskClockAndSigningKeyOfTheServices) {
  FakeServices fake;
  fake.disk.words = Words({{1, 0x8000}, {10, 5}});  // signature -2147483643
  fake.clock.now = {1970, 1, 1, 7, 59, 59};         // time -1
  const PortalValues v = PrepareLobbyAddress(DeriveSiteValues("abc"), fake.services);
  EXPECT_EQ(v.request_time, "-1");
  EXPECT_EQ(v.terminal_id, "4931a51a4a208da6");
  EXPECT_EQ(v.request_sign, "430914b413296120490c1473a6ccceb6");  // md5(id + "abc" + "0123456789" + "-1")
  EXPECT_EQ(v.lobby_address,
            "www.abc.com/client/index_2_0.asp?tid=4931a51a4a208da6&time=-1"
            "&sign=430914b413296120490c1473a6ccceb6&version=2.0");

  // Disk, clock and site stay as they were, so a different sign can only come from the new key.
  fake.services.settings.signing_key = "KKKKKKKKKK";
  EXPECT_NE(PrepareLobbyAddress(DeriveSiteValues("abc"), fake.services).request_sign, v.request_sign);
}

TEST(PrepareLobbyAddressTest, ClockAfter2038GivesANegativeTime) {
  FakeServices fake;
  // The first second beyond the signed 32-bit range; the wrapped value reaches the text with its
  // minus sign.
  fake.clock.now = {2038, 1, 19, 11, 14, 8};
  EXPECT_EQ(PrepareLobbyAddress(DeriveSiteValues("qolvi"), fake.services).request_time, "-2147483648");
}

// An empty key still signs, as before, and says so once; a key never shows in a line.
TEST(PrepareLobbyAddressTest, MissingSigningKeyLeavesOneLine) {
  for (const std::string key : {"", "0123456789"}) {
    // A new set of services for each key, so nothing carries over from the pass before.
    FakeServices fake;
    fake.services.settings.signing_key = key;
    // Declared before the sink, whose callback refers to it, so it is destroyed after the sink.
    std::vector<std::string> lines;
    platform::ScopedDiagnosticSink sink([&](std::string_view line) { lines.emplace_back(line); });
    const PortalValues v = PrepareLobbyAddress(DeriveSiteValues("abc"), fake.services);
    // The sign is computed again from the returned id and time, which shows that the key was used
    // as given, the empty one included.
    EXPECT_EQ(v.request_sign, MakeRequestSign(v.terminal_id, "abc", key, v.request_time));
    if (key.empty()) {
      // Comparing the whole vector checks the wording and also that there is exactly one line.
      EXPECT_EQ(lines, std::vector<std::string>{"gamebox: no signing key is set (GAMEBOX_SIGNING_KEY or SigningKey in "
                                                "gamebox.ini); the lobby address is signed with an empty key"});
    } else {
      EXPECT_TRUE(lines.empty());
    }
  }
}

}  // namespace
}  // namespace gamebox::portal
