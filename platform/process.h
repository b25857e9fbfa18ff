// Facts about the running process.
#pragma once

#include <string>

namespace gamebox::platform {

class ProcessInfo {
 public:
  virtual ~ProcessInfo() = default;
  // The executable's full path as GBK bytes, with the platform's separators.
  virtual std::string ExecutablePath() = 0;
  // The platform's path separator: '\\' on Windows, '/' elsewhere.
  virtual char PathSeparator() const = 0;
};

}  // namespace gamebox::platform
