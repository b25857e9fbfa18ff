/*
 * Pins down where LabelLines breaks text, first over a table of small cases and then on the real
 * close-choice label. Expected lines follow from the width rule: at height 12 a Chinese character
 * takes 12 pixels and an ASCII one 6. A change to that label's text, width or font height can fail
 * the second test without any change to the breaking code.
 */
#include "ui/controls/label_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/templates/names.h"
#include "ui/templates/template.h"

namespace gamebox::ui {
namespace {

using Lines = std::vector<std::string>;

struct Case {
  const char* what;
  std::string text;
  int width;
  int char_height;
  Lines lines;
};

TEST(LabelLinesTest, BreaksAsTheSystemsFixedPitchFontDoes) {
  // In the last case the literal is split after the FF byte because the hex escape would otherwise
  // take the c and d as further digits. Its five half-width characters fill exactly 30 pixels.
  const std::vector<Case> cases = {
      {"a text that fits stays one line", "最小化到托盘", 328, 12, {"最小化到托盘"}},
      {"an exact fit stays one line (6 characters of 12 in 72)", "最小化到托盘", 72, 12, {"最小化到托盘"}},
      {"one pixel less breaks before the last character", "最小化到托盘", 71, 12, {"最小化到托", "盘"}},
      {"CR LF, LF and CR each end a line", "甲\r\n乙\n丙\r丁", 328, 12, {"甲", "乙", "丙", "丁"}},
      {"an empty text and empty lines are kept", "甲\n\n乙", 100, 12, {"甲", "", "乙"}},
      {"ASCII takes half a character: 10 letters in 60 pixels", "abcdefghij", 60, 12, {"abcdefghij"}},
      {"Latin text breaks at a space, which is dropped", "hello world", 60, 12, {"hello", "world"}},
      {"spaces at the break all go", "ab   cd", 12, 12, {"ab", "cd"}},
      {"a word wider than the label breaks where it must", "abcdefghij", 30, 12, {"abcde", "fghij"}},
      {"a Latin word is not split next to Chinese", "打开abc程序", 48, 12, {"打开abc", "程序"}},
      {"a comma never starts a line: the character before goes with it", "一二三四,五", 48, 12, {"一二三", "四,五"}},
      {"a full-width comma neither", "一二三四，五", 48, 12, {"一二三", "四，五"}},
      {"an opening bracket never ends a line", "一二三《四》", 48, 12, {"一二三", "《四》"}},
      {"no width: the text's own lines", "一二三\n四", 0, 12, {"一二三", "四"}},
      {"a byte that is not UTF-8 counts as one half-width character",
       "ab\xFF"
       "cd",
       30,
       12,
       {"ab\xFF"
        "cd"}},
  };
  for (const Case& c : cases) EXPECT_EQ(LabelLines(c.text, c.width, c.char_height), c.lines) << c.what;
}

TEST(LabelLinesTest, TheCloseChoiceKeepsItsLastWordsTogether) {
  // 26 characters, the comma (half a character) and "方" would need 330 of the 328 pixels.
  const ControlTemplate* label = nullptr;
  // The pointer stays valid after the loop because TemplateFor returns a reference to a static
  // template.
  for (const ControlTemplate& c : TemplateFor(WindowKind::CloseChoice).controls)
    if (c.kind == ControlKind::Label) label = &c;
  // ASSERT ends the test here, before a null label could be dereferenced.
  ASSERT_NE(label, nullptr);
  ASSERT_TRUE(label->word_wrap);
  EXPECT_EQ(LabelLines(label->text_utf8, label->rect.width, label->font.height),
            (Lines{"亲,您是要最小化到右下边托盘还是退出游戏", "最小化到托盘后可以通过双击或者右键右下方图标打开程序,",
                   "方便使用"}));
}

}  // namespace
}  // namespace gamebox::ui
