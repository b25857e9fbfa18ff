// The local clock to the second, with the zone and daylight saving applied.
#pragma once

namespace gamebox::platform {

struct LocalDateTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalDateTime Now() = 0;
};

}  // namespace gamebox::platform
