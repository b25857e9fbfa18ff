/*
 * Pins byte lengths and GBK encoding, so a reworded hint fails here.
 */
#include "text/system_texts.h"

#include <gtest/gtest.h>

namespace gamebox::text {
namespace {

TEST(SystemTextsTest, HintsHaveTheirByteLengthsInGbk) {
  EXPECT_EQ(Texts().creation_hint.size(), 95u);
  EXPECT_EQ(Texts().title_hint.size(), 94u);
  // Without its first blank, 21 become 20 and the texts must match.
  EXPECT_EQ(Texts().creation_hint.substr(1), Texts().title_hint);
}

TEST(SystemTextsTest, ChineseTextsAreTwoBytesACharacter) {
  EXPECT_EQ(Texts().box_title_suffix, "\xd3\xce\xcf\xb7\xba\xd0\xd7\xd3");  // 游戏盒子
  // Three characters, the full-width colon included; UTF-8 would give 9.
  EXPECT_EQ(Texts().message_box_caption.size(), 6u);                        // 信息：
  EXPECT_NE(Texts().confirm_close_game.find("\r\n"), std::string::npos);
}

}  // namespace
}  // namespace gamebox::text
