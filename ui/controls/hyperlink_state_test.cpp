/*
 * Checks the link and dragging rules as plain logic, without opening a window. The colour test
 * replays pointer and press steps on a fresh state and compares the final text colour; the others
 * call the text and drag functions directly. The drag checks read the real lobby and close-choice
 * templates, so changing those layouts' drag setting changes the outcome here.
 */
#include "ui/controls/hyperlink_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/controls/drag_rule.h"

namespace gamebox::ui {
namespace {

TEST(HyperlinkState, ColourFollowsPointerAndLastPress) {
  using Step = std::function<void(HyperlinkState&)>;
  const Step enter = [](HyperlinkState& s) { s.PointerEntered(); };
  const Step leave = [](HyperlinkState& s) { s.PointerLeft(); };
  const Step opened = [](HyperlinkState& s) { s.Pressed(true); };
  const Step failed = [](HyperlinkState& s) { s.Pressed(false); };
  struct Case {
    std::string name;
    std::vector<Step> steps;
    Color colour;
  };
  // Hover wins while the pointer is over the link, so the opened colour shows only after a leave
  // step. The last press decides what remains: opened then failed gives kLinkNormal, failed then
  // opened gives kLinkOpened.
  const std::vector<Case> cases = {
      {"untouched", {}, kLinkNormal},
      {"pointer over", {enter}, kLinkHover},
      {"opened, pointer still over", {enter, opened}, kLinkHover},
      {"opened, pointer gone", {enter, opened, leave}, kLinkOpened},
      {"open failed", {enter, failed, leave}, kLinkNormal},
      {"opened, then a failed open", {enter, opened, failed, leave}, kLinkNormal},
      {"failed, then opened", {enter, failed, opened, leave}, kLinkOpened},
  };
  for (const Case& c : cases) {
    HyperlinkState state;
    for (const Step& step : c.steps) step(state);
    EXPECT_EQ(state.TextColor(), c.colour) << c.name;
  }
}

TEST(HyperlinkState, TextIsCaptionOrAddress) {
  EXPECT_EQ(HyperlinkText("site", "http://a.com"), "site");
  EXPECT_EQ(HyperlinkText("", "http://a.com"), "http://a.com");
}

TEST(DragRule, OnlyClientAreaPictureBoxesAndLabelsDrag) {
  const WindowTemplate& lobby = TemplateFor(WindowKind::Lobby);
  const WindowTemplate& choice = TemplateFor(WindowKind::CloseChoice);
  EXPECT_TRUE(PressDragsWindow(lobby, {true}));
  EXPECT_TRUE(PressDragsWindow(lobby, {false, ControlKind::PictureBox}));
  EXPECT_TRUE(PressDragsWindow(lobby, {false, ControlKind::Label}));
  for (ControlKind kind :
       {ControlKind::PictureButton, ControlKind::Hyperlink, ControlKind::PushButton, ControlKind::Browser}) {
    // An enum class has no stream output of its own, so a failure prints the kind as its number.
    EXPECT_FALSE(PressDragsWindow(lobby, {false, kind})) << static_cast<int>(kind);
  }
  // The close choice is not dragged by its client area at all.
  EXPECT_FALSE(PressDragsWindow(choice, {true}));
  EXPECT_FALSE(PressDragsWindow(choice, {false, ControlKind::Label}));
}

}  // namespace
}  // namespace gamebox::ui
