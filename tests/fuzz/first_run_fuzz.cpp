// The first-run host check and home page. Input: the official host.
//  - A host the check lets through holds, at no character start, a separator, a
//    character file names may not hold, a control character or "..", and neither does
//    its text once converted for the file functions; a plain ASCII host passes exactly
//    when it holds none of them.
//  - The home page holds no byte that could end its attribute or start markup, and
//    un-escaped its address is the host again.
#include <string>

#include "desktop/first_run.h"
#include "fuzz_check.h"
#include "platform/codepage.h"

namespace {

bool ReferenceIsSafeHost(std::string_view host) {
  if (host.empty() || host == ".") return false;
  for (std::size_t i : gamebox::fuzz::CharacterStarts(host)) {
    const unsigned char c = static_cast<unsigned char>(host[i]);
    if (c >= 0x80) continue;
    if (c < 0x20 || c == 0x7F || std::string_view("/\\<>:\"|?*").find(static_cast<char>(c)) != std::string_view::npos)
      return false;
    if (host.substr(i, 2) == "..") return false;
  }
  return true;
}

// The converted text is UTF-8, where a byte below 0x80 is always that character.
bool ConvertedHoldsNoPathSyntax(std::string_view host) {
  const std::string converted = gamebox::platform::GbkToUtf8(std::string(host));
  if (converted.empty() || converted == "." || converted.find("..") != std::string::npos) return false;
  for (const char ch : converted) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F || std::string_view("/\\<>:\"|?*").find(ch) != std::string_view::npos) return false;
  }
  return true;
}

bool IsAscii(std::string_view s) {
  for (const char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::string Unescape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    bool entity = false;
    for (auto [name, c] : {std::pair{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&#39;", '\''}, {"&quot;", '"'}}) {
      const std::string_view n(name);
      if (s.substr(i, n.size()) == n) {
        out += c;
        i += n.size();
        entity = true;
        break;
      }
    }
    if (!entity) out += s[i++];
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view host = gamebox::fuzz::AsText(data, size);
  const bool safe = gamebox::desktop::IsSafeHostForPaths(host);
  FUZZ_CHECK(!safe || (ReferenceIsSafeHost(host) && ConvertedHoldsNoPathSyntax(host)));
  if (IsAscii(host)) FUZZ_CHECK(safe == ReferenceIsSafeHost(host));

  constexpr std::string_view kPrefix = "<meta http-equiv=refresh content='0;url=http://";
  constexpr std::string_view kSuffix = "'>";
  const std::string page = gamebox::desktop::HomePageContent(host);
  FUZZ_CHECK(gamebox::fuzz::IsPrefix(page, kPrefix) && gamebox::fuzz::IsSuffix(page, kSuffix));
  const std::string_view inner =
      std::string_view(page).substr(kPrefix.size(), page.size() - kPrefix.size() - kSuffix.size());
  // A browser reads any byte below 0x80 as itself, whatever came before it.
  FUZZ_CHECK(inner.find_first_of("'\"<>") == std::string_view::npos);
  FUZZ_CHECK(Unescape(inner) == host);
  return 0;
}
