/*
 * Lays text out by counting characters rather than measuring glyphs. LabelLines cuts the text at
 * its own line ends, decodes each paragraph into characters and hands it to BreakParagraph, which
 * fills lines greedily and asks the break rules where it may cut. Joined then copies the original
 * bytes of each line, so undecodable bytes come out unchanged.
 */
#include "ui/controls/label_lines.h"

#include <cstddef>
#include <cstdint>

namespace gamebox::ui {
namespace {

// The bytes are a view into the caller's text, so a Character must not outlive that text.
struct Character {
  std::string_view bytes;
  char32_t code = 0;
};

// Splits UTF-8 into characters; a byte that starts no valid sequence stands alone, as
// a half-width character.
std::vector<Character> Characters(std::string_view text) {
  std::vector<Character> out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    char32_t code = lead;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07;
    }
    // Checking the length first keeps the loop from reading past the end. Each continuation byte
    // adds six bits: E4 B8 AD goes 0x4, 0x138, 0x4E2D.
    bool valid = i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    // After a bad sequence only the lead byte is consumed, so the bytes after it are decoded
    // afresh.
    if (!valid || (lead >= 0x80 && length == 1)) {
      length = 1;
      code = 0x1A;  // the substitute character: half-width, no punctuation
    }
    out.push_back({text.substr(i, length), code});
    i += length;
  }
  return out;
}

bool IsFullWidth(char32_t c) { return c >= 0x80; }

bool IsSpace(char32_t c) { return c == U' ' || c == U'\t'; }

// Punctuation that never begins a line.
bool ClosesUp(char32_t c) {
  static constexpr std::u32string_view kClosing = U",.;:!?)]}%，。、；：！？）】」』》〉”’…—～·";
  return kClosing.find(c) != std::u32string_view::npos;
}

// Punctuation that never ends a line.
bool OpensUp(char32_t c) {
  static constexpr std::u32string_view kOpening = U"([{（【「『《〈“‘";
  return kOpening.find(c) != std::u32string_view::npos;
}

// A line may break between `before` and `after`.
bool MayBreakBetween(char32_t before, char32_t after) {
  // Punctuation outranks spaces: even after a space there is no break before a comma.
  if (ClosesUp(after) || OpensUp(before)) return false;
  if (IsSpace(before)) return true;
  return IsFullWidth(before) || IsFullWidth(after);
}

std::string Joined(const std::vector<Character>& characters, std::size_t from, std::size_t to) {
  while (to > from && IsSpace(characters[to - 1].code)) --to;
  std::string line;
  for (std::size_t i = from; i < to; ++i) line.append(characters[i].bytes);
  return line;
}

void BreakParagraph(const std::vector<Character>& characters, int width, int char_height,
                    std::vector<std::string>& lines) {
  const int full = char_height;
  const int half = char_height / 2;
  auto width_of = [&](std::size_t i) { return IsFullWidth(characters[i].code) ? full : half; };
  std::size_t start = 0;
  while (start < characters.size()) {
    int used = 0;
    std::size_t end = start;     // one past the last character that fits
    std::size_t chance = start;  // the last place after `start` where the line may break
    // The break chance is noted before the width test, so the character that overflows may itself
    // start the next line. The `end > start` test lets the first character through even when it is
    // wider than the label, so the outer loop moves on each time.
    while (end < characters.size()) {
      if (end > start && MayBreakBetween(characters[end - 1].code, characters[end].code)) chance = end;
      // Spaces may hang past the edge: they are dropped at the break.
      if (used + width_of(end) > width && end > start && !IsSpace(characters[end].code)) break;
      used += width_of(end);
      ++end;
    }
    if (end == characters.size()) {
      lines.push_back(Joined(characters, start, end));
      return;
    }
    // For "hello world" in 60 pixels at height 12, the d would reach 66; the last chance is 6,
    // just after the space, so the cut falls there and Joined trims the space.
    const std::size_t cut = chance > start ? chance : end;
    lines.push_back(Joined(characters, start, cut));
    start = cut;
    while (start < characters.size() && IsSpace(characters[start].code)) ++start;
  }
}

}  // namespace

std::vector<std::string> LabelLines(std::string_view utf8, int width, int char_height) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  // A text that ends in a line break yields a final empty line, because the loop runs once more
  // with `from` at the end.
  while (true) {
    const std::size_t end = utf8.find_first_of("\r\n", from);
    const std::string_view paragraph = utf8.substr(from, end == std::string_view::npos ? end : end - from);
    const std::vector<Character> characters = Characters(paragraph);
    if (characters.empty()) {
      lines.emplace_back();
    } else if (width < 1 || char_height < 1) {
      lines.emplace_back(paragraph);
    } else {
      BreakParagraph(characters, width, char_height, lines);
    }
    if (end == std::string_view::npos) break;
    from = end + (utf8.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

}  // namespace gamebox::ui
