#include <gtest/gtest.h>

#include <filesystem>

#include "platform/codepage.h"
#include "platform/linux/linux_services.h"

namespace gamebox::platform::linux_ {
namespace {

TEST(LinuxProcessInfoTest, NamesTheRunningExecutableWithSlashes) {
  auto process = CreateProcessInfo();
  EXPECT_EQ(process->PathSeparator(), '/');
  const std::string path = process->ExecutablePath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  // This test program's own file, as the system names it.
  EXPECT_EQ(GbkToUtf8(path), std::filesystem::canonical("/proc/self/exe").string());
  EXPECT_EQ(path.substr(path.rfind('/') + 1), "platform_linux_tests");
}

}  // namespace
}  // namespace gamebox::platform::linux_
