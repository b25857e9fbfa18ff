// The link check against the documented pattern run as it is, and against a hand-written
// matcher of the same language:
//   ((http|ftp|https)://)? W+ (\.W+)+ (T* E)?      letter case ignored
// W: word characters, "-" and "_"; T: W and ".,@?^=%&amp;:/~+#" (the brackets hold
// "&amp;" as five members); E: T without ".", "," and ":". Input: the text.
#include <boost/regex.hpp>
#include <cctype>
#include <string>

#include "fuzz_check.h"
#include "game/page_commands.h"

namespace {

bool IsWord(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; }
bool IsTailEnd(char c) { return IsWord(c) || std::string_view("@?^=%&amp;/~+#").find(c) != std::string_view::npos; }
bool IsTail(char c) { return IsTailEnd(c) || c == '.' || c == ',' || c == ':'; }

// W+ (\.W+)+ : dotted words, at least one dot.
bool IsDottedName(std::string_view s) {
  if (s.empty() || s.front() == '.' || s.back() == '.') return false;
  bool dot = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '.') {
      if (s[i - 1] == '.') return false;
      dot = true;
    } else if (!IsWord(s[i])) {
      return false;
    }
  }
  return dot;
}

bool IsTailPart(std::string_view s) {
  if (s.empty()) return true;
  for (char c : s)
    if (!IsTail(c)) return false;
  return IsTailEnd(s.back());
}

bool ReferenceIsLink(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string_view rest = lower;
  for (std::string_view scheme : {"http://", "ftp://", "https://"})
    if (rest.substr(0, scheme.size()) == scheme) {
      rest.remove_prefix(scheme.size());
      break;
    }
  for (std::size_t split = 1; split <= rest.size(); ++split)
    if (IsDottedName(rest.substr(0, split)) && IsTailPart(rest.substr(split))) return true;
  return false;
}

bool DocumentedPatternMatches(std::string_view text) {
  static const boost::regex pattern(gamebox::game::kLinkPattern.data(),
                                    gamebox::game::kLinkPattern.data() + gamebox::game::kLinkPattern.size(),
                                    boost::regex::perl | boost::regex::icase);
  return boost::regex_match(text.begin(), text.end(), pattern);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = gamebox::fuzz::AsText(data, size);
  const bool openable = gamebox::game::IsOpenableLink(text);
  FUZZ_CHECK(openable == gamebox::game::IsOpenableLink(text));  // the same answer every call
  if (size > gamebox::game::kMaxLinkBytes) FUZZ_CHECK(!openable);

  // The documented pattern retries for long on long crafted texts, so it is compared on short
  // ones; it reads bytes beyond ASCII through the same locale as the check, so on all of them.
  if (size <= 128) FUZZ_CHECK(openable == DocumentedPatternMatches(text));
  bool ascii = true;
  for (char c : text) ascii &= static_cast<unsigned char>(c) < 0x80;
  // Beyond ASCII the engine's word class follows the locale; there only the bounds hold.
  if (ascii && size <= gamebox::game::kMaxLinkBytes) FUZZ_CHECK(openable == ReferenceIsLink(text));
  if (openable) {
    FUZZ_CHECK(text.find('.') != std::string_view::npos);
    FUZZ_CHECK(text.back() != '.' && text.back() != ',' && text.back() != ':');
  }
  return 0;
}
