#include <gtest/gtest.h>

#include <ctime>

#include "platform/linux/linux_services.h"
#include "platform/linux/lookup_server_fixture.h"

namespace gamebox::platform::linux_ {
namespace {

// The clock's fields read back as if they were UTC, minus the zone's offset, give
// the Unix time read around the call.
TEST(LinuxClockTest, AppliesTheZoneAndDaylightSaving) {
  struct Case {
    const char* tz;
    long offset_seconds;
  } cases[] = {
      {"UTC0", 0},
      {"CST-8", 8L * 3600},
      {"IST-5:30", 5L * 3600 + 1800},
      {"EST5EDT,0/0,J365/25", -4L * 3600},  // daylight saving all year
      {"EST5EDT,J365/25,0/0", -5L * 3600},  // never daylight saving
  };
  auto clock = CreateClock();
  for (const Case& c : cases) {
    testing::ScopedEnv zone("TZ", c.tz);
    const std::time_t before = std::time(nullptr);
    const LocalDateTime now = clock->Now();
    const std::time_t after = std::time(nullptr);
    std::tm fields{};
    fields.tm_year = now.year - 1900;
    fields.tm_mon = now.month - 1;
    fields.tm_mday = now.day;
    fields.tm_hour = now.hour;
    fields.tm_min = now.minute;
    fields.tm_sec = now.second;
    const std::time_t read = timegm(&fields) - c.offset_seconds;
    EXPECT_GE(read, before) << c.tz;
    EXPECT_LE(read, after) << c.tz;
  }
  tzset();
}

}  // namespace
}  // namespace gamebox::platform::linux_
