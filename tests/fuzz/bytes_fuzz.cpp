// The two-byte-aware search, cut and replace against a plain reference scan over the
// character starts. Input: haystack \n needle \n replacement \n count.
#include <string>

#include "fuzz_check.h"
#include "text/bytes.h"

namespace {

using gamebox::fuzz::CharacterStarts;

// 1-based position of the first (or last) match at a character start, 0 when none.
std::size_t ReferenceFind(std::string_view haystack, std::string_view needle, bool last) {
  // An empty needle must count as no match. Otherwise ReferenceReplaceAll would get position 1
  // each time, remove zero bytes and loop forever.
  if (needle.empty()) return 0;
  std::size_t found = 0;
  // Second bytes of two-byte characters are skipped. In the bytes 0x81 0x41 0x41, the needle "A"
  // is found at position 3, not 2.
  for (std::size_t i : CharacterStarts(haystack)) {
    if (haystack.compare(i, needle.size(), needle) != 0 || i + needle.size() > haystack.size()) continue;
    found = i + 1;
    if (!last) break;
  }
  return found;
}

std::string ReferenceReplaceAll(std::string_view haystack, std::string_view from, std::string_view to) {
  std::string out;
  while (true) {
    const std::size_t at = ReferenceFind(haystack, from, false);
    if (at == 0) break;
    out.append(haystack.substr(0, at - 1)).append(to);
    // The scan resumes behind the match and the inserted text is not searched, so a replacement
    // that contains the needle cannot loop. "aaa" with "aa" replaced by "b" gives "ba".
    haystack.remove_prefix(at - 1 + from.size());
  }
  return out.append(haystack);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace text = gamebox::text;
  const auto fields = gamebox::fuzz::Fields(gamebox::fuzz::AsText(data, size), 4);
  const std::string_view haystack = fields[0], needle = fields[1], to = fields[2];
  // The count is the value of one raw byte, 0 to 255, not a parsed number: the character "3" means
  // 51.
  const std::size_t count = fields[3].empty() ? 0 : static_cast<unsigned char>(fields[3][0]);

  const std::size_t first = text::Find(haystack, needle);
  FUZZ_CHECK(first == ReferenceFind(haystack, needle, false));
  FUZZ_CHECK(text::Contains(haystack, needle) == (first != 0));
  if (first != 0) FUZZ_CHECK(first - 1 + needle.size() <= haystack.size());

  const std::size_t last = text::FindLast(haystack, needle);
  FUZZ_CHECK(last == ReferenceFind(haystack, needle, true));
  FUZZ_CHECK((last == 0) == (first == 0) && last >= first);

  const std::string cut = text::CutBefore(haystack, needle);
  // Positions are 1-based, so first - 1 is the length before the match: "abcb" cut at "b" has
  // first 2 and leaves "a".
  FUZZ_CHECK(cut == (first == 0 ? haystack : haystack.substr(0, first - 1)));

  const std::string replaced = text::ReplaceAll(haystack, needle, to);
  FUZZ_CHECK(replaced == ReferenceReplaceAll(haystack, needle, to));
  if (first == 0) FUZZ_CHECK(replaced == haystack);

  const std::string head = text::FirstBytes(haystack, count);
  FUZZ_CHECK(head.size() == std::min(count, haystack.size()) && gamebox::fuzz::IsPrefix(haystack, head));
  return 0;
}
