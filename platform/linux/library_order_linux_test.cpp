/*
 * Checks how the preload list is joined, then how the process's real environment changes and what
 * is remembered of it. The second part depends on its order: the start value must be read before
 * anything is recorded.
 */
#include "platform/linux/library_order_linux.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace gamebox::platform::linux_ {
namespace {

TEST(WithLibrariesFirstTest, KeepsTheUsersOwnEntriesFirst) {
  struct Case {
    const char* original;
    const char* libraries;
    const char* expected;
  };
  // Covers both separators, a list of separators alone, and either side empty; existing colons
  // stay as they are.
  const Case cases[] = {
      {"", "liba.so.1 libb.so.2", "liba.so.1 libb.so.2"},
      {" : ", "liba.so.1", "liba.so.1"},
      {"/opt/debug/libmalloc.so", "liba.so.1", "/opt/debug/libmalloc.so liba.so.1"},
      {"libx.so:liby.so", "liba.so.1", "libx.so:liby.so liba.so.1"},
      {"libx.so", "", "libx.so"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WithLibrariesFirst(c.original, c.libraries), c.expected) << '"' << c.original << '"';
  }
}

// One test: the environment is the process's, and the first call records what the box
// was started with.
TEST(PutLibrariesFirstForPageEngineTest, ChildrenOfTheEngineGetThemAndOthersGetTheStartValue) {
  EXPECT_EQ(PreloadTheBoxWasStartedWith(), std::nullopt) << "the test runs without a preload list";
  // An empty list returns before recording, so the setenv below still counts as the start value.
  PutLibrariesFirstForPageEngine("");
  EXPECT_EQ(std::getenv("LD_PRELOAD"), nullptr) << "nothing to put first changes nothing";

  setenv("LD_PRELOAD", "libown.so", 1);
  PutLibrariesFirstForPageEngine("libc.so.6 libm.so.6");
  ASSERT_NE(std::getenv("LD_PRELOAD"), nullptr);
  EXPECT_EQ(std::string(std::getenv("LD_PRELOAD")), "libown.so libc.so.6 libm.so.6");
  // The environment now holds the longer list, so this answer can only come from the recorded
  // value.
  EXPECT_EQ(PreloadTheBoxWasStartedWith(), std::optional<std::string>("libown.so"));
  unsetenv("LD_PRELOAD");
}

}  // namespace
}  // namespace gamebox::platform::linux_
