// The settings reader: what it reads is clean, and written back as key=value lines it
// reads the same again. Input: the text of a gamebox.ini.
#include <string>

#include "fuzz_check.h"
#include "platform/settings.h"

namespace {

bool Trimmed(std::string_view s) {
  constexpr std::string_view kBlanks = " \t\r\n";
  return s.empty() ||
         (kBlanks.find(s.front()) == std::string_view::npos && kBlanks.find(s.back()) == std::string_view::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = gamebox::fuzz::AsText(data, size);
  const auto values = gamebox::platform::ParseSettingsText(text);

  std::string written;
  for (const auto& [key, value] : values) {
    FUZZ_CHECK(!key.empty() && Trimmed(key) && Trimmed(value));
    FUZZ_CHECK(key.find_first_of("=\n") == std::string::npos && value.find('\n') == std::string::npos);
    FUZZ_CHECK(key.front() != '#' && key.front() != ';');  // comment lines give no keys
    FUZZ_CHECK(text.find(key) != std::string_view::npos && text.find(value) != std::string_view::npos);
    written += key + "=" + value + "\n";
  }
  FUZZ_CHECK(gamebox::platform::ParseSettingsText(written) == values);
  // Windows line ends read the same as Unix ones.
  std::string crlf;
  for (char c : written) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  FUZZ_CHECK(gamebox::platform::ParseSettingsText(crlf) == values);
  return 0;
}
