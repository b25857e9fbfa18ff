#include <unistd.h>

#include "platform/codepage.h"
#include "platform/linux/linux_services.h"
#include "platform/process.h"

namespace gamebox::platform::linux_ {

namespace {

class LinuxProcessInfo final : public ProcessInfo {
 public:
  // /proc/self/exe names the file actually run, so a renamed copy reports its own
  // name. Paths are UTF-8 on disk; the core works in GBK.
  std::string ExecutablePath() override {
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
    path.resize(static_cast<std::size_t>(length));
    return Utf8ToGbk(path);
  }
  char PathSeparator() const override { return '/'; }
};

}  // namespace

std::unique_ptr<ProcessInfo> CreateProcessInfo() { return std::make_unique<LinuxProcessInfo>(); }

}  // namespace gamebox::platform::linux_
