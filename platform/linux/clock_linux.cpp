/*
 * Gives the local wall-clock time as calendar fields, read afresh from the system on each call.
 */
#include <ctime>

#include "platform/clock.h"
#include "platform/linux/linux_services.h"

namespace gamebox::platform::linux_ {

namespace {

class LinuxClock final : public Clock {
 public:
  LocalDateTime Now() override {
    tzset();  // follow a zone change made while running
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) return {};
    // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
  }
};

}  // namespace

std::unique_ptr<Clock> CreateClock() { return std::make_unique<LinuxClock>(); }

}  // namespace gamebox::platform::linux_
