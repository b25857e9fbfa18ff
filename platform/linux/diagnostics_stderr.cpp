// Linux: each line goes to standard error in one write, in UTF-8.
#include <unistd.h>

#include "platform/codepage.h"
#include "platform/diagnostics.h"

namespace gamebox::platform {

void WriteDiagnosticLine(std::string_view line) {
  std::string bytes = GbkToUtf8(line);
  bytes.push_back('\n');
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const ssize_t written = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (written <= 0) return;  // a closed standard error loses the line, nothing more
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace gamebox::platform
