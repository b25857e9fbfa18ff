/*
 * Searches, cuts, replaces and escapes byte strings. The searches share one scan over character
 * starts and differ in what their visitor does on a match. Inside, offsets are 0-based with npos
 * for absent; the public finders turn them into 1-based positions with 0 for absent.
 */
#include "text/bytes.h"

namespace gamebox::text {
namespace {

bool StartsTwoByteCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0x80) != 0; }

// Calls `visit(offset)` for each character start until it returns true; returns that
// offset or npos.
template <typename Visit>
std::size_t ScanCharacterStarts(std::string_view text, Visit visit) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (visit(i)) return i;
    // A lone high byte at the end moves i one past the size, which the loop condition still stops
    // on.
    i += StartsTwoByteCharacter(text[i]) ? 2 : 1;
  }
  return std::string_view::npos;
}

std::size_t FindFrom(std::string_view haystack, std::string_view needle, std::size_t start) {
  if (needle.empty()) return std::string_view::npos;
  // The scan takes `start` as a character start, and its offsets count from there, so `start` is
  // added back.
  const std::size_t found = ScanCharacterStarts(
      haystack.substr(start), [&](std::size_t i) { return haystack.substr(start + i, needle.size()) == needle; });
  return found == std::string_view::npos ? found : start + found;
}

}  // namespace

std::size_t Find(std::string_view haystack, std::string_view needle) {
  const std::size_t at = FindFrom(haystack, needle, 0);
  return at == std::string_view::npos ? 0 : at + 1;
}

std::size_t FindLast(std::string_view haystack, std::string_view needle) {
  std::size_t last = 0;
  if (needle.empty()) return 0;
  ScanCharacterStarts(haystack, [&](std::size_t i) {
    if (haystack.substr(i, needle.size()) == needle) last = i + 1;
    // Returning false keeps the scan going, so later and overlapping matches win: "aa" in "aaa"
    // gives 2.
    return false;
  });
  return last;
}

Bytes CutBefore(std::string_view haystack, std::string_view needle) {
  const std::size_t at = Find(haystack, needle);
  return Bytes(at == 0 ? haystack : haystack.substr(0, at - 1));
}

Bytes ReplaceAll(std::string_view haystack, std::string_view from, std::string_view to) {
  Bytes out;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = FindFrom(haystack, from, start);
    if (at == std::string_view::npos) break;
    out.append(haystack.substr(start, at - start));
    out.append(to);
    // Resuming after the match leaves inserted text unsearched, so a `to` containing `from` cannot
    // loop forever.
    start = at + from.size();
  }
  out.append(haystack.substr(start));
  return out;
}

Bytes FirstBytes(std::string_view text, std::size_t count) { return Bytes(text.substr(0, count)); }

Bytes HtmlEscaped(std::string_view text) {
  Bytes out;
  out.reserve(text.size());
  // One pass over the input keeps the & of an added escape from being escaped again.
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

}  // namespace gamebox::text
