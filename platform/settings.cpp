/*
 * Splits key=value text in one forward pass: each turn of the loop cuts a line off the front of
 * the view, trims it and stores copies of what stands on either side of its first '='.
 */
#include "platform/settings.h"

namespace gamebox::platform {
namespace {

std::string_view Trim(std::string_view s) {
  const char* blanks = " \t\r\n";
  const auto first = s.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(blanks);
  return s.substr(first, last - first + 1);
}

}  // namespace

std::map<std::string, std::string> ParseSettingsText(std::string_view text) {
  std::map<std::string, std::string> values;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = Trim(text.substr(0, end));
    // Without a newline the last line was taken whole above, so the rest becomes empty and the
    // loop ends.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = Trim(line.substr(0, eq));
    if (!key.empty()) values[std::string(key)] = std::string(Trim(line.substr(eq + 1)));
  }
  return values;
}

}  // namespace gamebox::platform
