// Where a word-wrapped label's text breaks into lines, the way the system's own label
// breaks it with its fixed-pitch Chinese font: a full-width character (anything beyond
// ASCII) takes the font's character height, an ASCII character half of it. Lines break
// at spaces and between characters next to a full-width one, never before closing
// punctuation or after opening punctuation; a word wider than the label breaks where
// it must. The backends draw the lines it gives, whatever their own fonts' widths,
// so a label reads the same on every platform.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gamebox::ui {

// The lines of a UTF-8 text laid into `width` pixels at `char_height` pixels a
// character. "\r\n", "\n" and "\r" end a line; the spaces at which a line breaks are
// dropped. A width or height below one gives the text's own lines unbroken.
std::vector<std::string> LabelLines(std::string_view utf8, int width, int char_height);

}  // namespace gamebox::ui
