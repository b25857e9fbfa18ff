#include "platform/linux/gl_renderer_linux.h"

#include <gtest/gtest.h>

namespace gamebox::platform::linux_ {
namespace {

using std::chrono::milliseconds;

// The worker thread gives what the query on this thread gives, and keeps it once known.
TEST(LinuxGlRendererProbeTest, ThreadedProbeAgreesWithTheDirectQuery) {
  const std::optional<std::string> direct = QueryEglRenderer();
  if (!direct) GTEST_SKIP() << "no EGL context on this machine";
  EXPECT_FALSE(direct->empty());
  auto probe = StartGlRendererProbe();
  EXPECT_EQ(probe->Renderer(milliseconds(10000)), direct);
  EXPECT_EQ(probe->Renderer(milliseconds(0)), direct);
}

}  // namespace
}  // namespace gamebox::platform::linux_
