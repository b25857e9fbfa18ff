/*
 * Tests the decoding of identify bytes into words and the disk reader's answer for paths that are
 * no disk. The decoder gets hand-made buffers, and the reader gets its paths from the test, so no
 * real disk is needed.
 */
#include "platform/linux/disk_identity_linux.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "platform/linux/linux_services.h"
#include "platform/linux/lookup_server_fixture.h"

namespace gamebox::platform::linux_ {
namespace {

TEST(IdentifyWordsFromBytesTest, ReadsEachWordLowByteFirst) {
  std::vector<std::uint8_t> bytes(kIdentifyBytes, 0);
  bytes[2] = 0xff;  // word 1 = 0x3fff (16383 cylinders)
  bytes[3] = 0x3f;
  bytes[20] = 'W';  // word 10, the serial number's first two characters "WD", as sent
  bytes[21] = 'D';
  bytes[510] = 0xa5;  // word 255
  bytes[511] = 0x12;
  const auto words = IdentifyWordsFromBytes(bytes.data(), bytes.size());
  ASSERT_TRUE(words.has_value());
  EXPECT_EQ((*words)[0], 0);
  EXPECT_EQ((*words)[1], 0x3fff);
  // 0x57 | 0x44 << 8 = 0x4457: the byte sent first is the low half.
  EXPECT_EQ((*words)[10], 0x4457);  // not swapped into "WD" order
  EXPECT_EQ((*words)[255], 0x12a5);
}

TEST(IdentifyWordsFromBytesTest, NothingForAWrongSizeOrNoAnswer) {
  std::vector<std::uint8_t> bytes(kIdentifyBytes, 0);
  EXPECT_FALSE(IdentifyWordsFromBytes(bytes.data(), bytes.size()).has_value());  // all zero
  // One nonzero byte counts as an answer, so the next two refusals come from the size and the null
  // pointer alone.
  bytes[7] = 1;
  EXPECT_FALSE(IdentifyWordsFromBytes(bytes.data(), 511).has_value());
  EXPECT_FALSE(IdentifyWordsFromBytes(nullptr, kIdentifyBytes).has_value());
  EXPECT_TRUE(IdentifyWordsFromBytes(bytes.data(), bytes.size()).has_value());
}

// Missing names are skipped until the list runs out; the regular file and /dev/null do open, but
// fail the disk requests.
TEST(LinuxDiskIdentityTest, UnreadableDevicesGiveNothing) {
  testing::TempDir dir;
  const std::string regular = (dir.path() / "not-a-disk").string();
  std::ofstream(regular) << std::string(4096, 'x');
  struct Case {
    const char* what;
    std::vector<std::string> paths;
  } cases[] = {
      {"no device at all", {(dir.path() / "sda").string(), (dir.path() / "hda").string()}},
      {"a file that answers no disk command", {regular}},
      {"a character device", {"/dev/null"}},
      {"no names", {}},
  };
  for (const Case& c : cases) EXPECT_FALSE(CreateDiskIdentity(c.paths)->ReadFirstDisk().has_value()) << c.what;
}

}  // namespace
}  // namespace gamebox::platform::linux_
