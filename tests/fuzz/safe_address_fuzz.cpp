// The safe-address rule for the default browser: only http, https and ftp leave the
// program, unchanged or with "http://" in front. Input: the address.
#include <string>

#include "fuzz_check.h"
#include "ui/windows/window_rules.h"

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view address = gamebox::fuzz::AsText(data, size);
  const std::optional<std::string> safe = gamebox::ui::SafeWebAddress(address);
  if (!safe) return 0;

  FUZZ_CHECK(!address.empty());
  const std::size_t marker = safe->find("://");
  FUZZ_CHECK(marker != std::string::npos);
  const std::string scheme = Lower(safe->substr(0, marker));
  FUZZ_CHECK(scheme == "http" || scheme == "https" || scheme == "ftp");
  if (address.find("://") != std::string_view::npos) {
    FUZZ_CHECK(*safe == address);  // an address with a scheme passes unchanged
  } else {
    FUZZ_CHECK(*safe == "http://" + std::string(address));
  }
  // What passes is what a browser would open for the text, and it passes again unchanged.
  FUZZ_CHECK(*safe == gamebox::ui::BrowserUrlFor(address));
  FUZZ_CHECK(gamebox::ui::SafeWebAddress(*safe) == safe);
  return 0;
}
