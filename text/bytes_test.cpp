#include "text/bytes.h"

#include <gtest/gtest.h>

namespace gamebox::text {
namespace {

// "\x81\x5f" is a two-byte character whose second byte is "_".
const std::string kTrailUnderscore =
    "a\x81\x5f"
    "b";

TEST(BytesTest, FindStepsOverTwoByteCharacters) {
  struct Case {
    std::string haystack, needle;
    std::size_t position;
  } cases[] = {
      {"abc_2.0", "_", 4},
      {"_abc", "_", 1},
      {"abc", "_", 0},
      {kTrailUnderscore, "_", 0},
      {kTrailUnderscore + "_", "_", 5},
      {"\xb9\xfe"
       "go.asp",
       "go.asp", 3},
      {"x", "", 0},
      {"", "a", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Find(c.haystack, c.needle), c.position) << c.haystack;
}

TEST(BytesTest, FindLastAndCutBefore) {
  EXPECT_EQ(FindLast("C:\\a\\b.exe", "\\"), 5u);
  EXPECT_EQ(FindLast("\x81\x5c"
                     "x",
                     "\\"),
            0u);  // 0x5c as a trail byte is no separator
  EXPECT_EQ(CutBefore("abc-setup_2", "_"), "abc-setup");
  EXPECT_EQ(CutBefore("abc", "_"), "abc");
  EXPECT_EQ(CutBefore("_abc", "_"), "");
}

TEST(BytesTest, ReplaceAllIsExactAndLeftToRight) {
  EXPECT_EQ(ReplaceAll("a.exe\\b.exe", ".exe", "_2.0.exe"), "a_2.0.exe\\b_2.0.exe");
  EXPECT_EQ(ReplaceAll("A.EXE", ".exe", "_2.0.exe"), "A.EXE");
  EXPECT_EQ(ReplaceAll("aaa", "aa", "b"), "ba");
  EXPECT_EQ(ReplaceAll("\x81.exe", ".exe", "!"), "\x81.exe");  // the match would start on a trail byte
}

TEST(BytesTest, FirstBytes) {
  EXPECT_EQ(FirstBytes("abcdef", 3), "abc");
  EXPECT_EQ(FirstBytes("ab", 62), "ab");
}

TEST(BytesTest, HtmlEscapedLeavesTwoByteCharactersWhole) {
  EXPECT_EQ(HtmlEscaped("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&#39;f");
  // 游戏 in GBK, a lead byte before "<", and a NUL byte, kept.
  EXPECT_EQ(HtmlEscaped("\xd3\xce\xcf\xb7\x81<x"), "\xd3\xce\xcf\xb7\x81&lt;x");
  EXPECT_EQ(HtmlEscaped(std::string_view("a\0b", 3)), std::string_view("a\0b", 3));
  EXPECT_EQ(HtmlEscaped(""), "");
}

}  // namespace
}  // namespace gamebox::text
