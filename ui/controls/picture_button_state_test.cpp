/*
 * Drives PictureButtonState through scripted input and checks the results after the last step. The
 * small factory functions turn each input into a Step, so a case reads as a list of events, and
 * each case starts from a fresh, enabled button. One table checks the drawn picture and the mouse
 * capture, the other the value returned by a final release.
 */
#include "ui/controls/picture_button_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace gamebox::ui {
namespace {

using Step = std::function<void(PictureButtonState&)>;

struct Case {
  std::string name;
  ButtonPictures pictures;
  std::vector<Step> steps;
  ButtonPicture picture;
  bool captures;
};

// The lambda copies `inside`, since the Step runs after this function has returned.
Step Move(bool inside) {
  return [=](PictureButtonState& s) { s.PointerMoved(inside); };
}
Step Down(bool inside) {
  return [=](PictureButtonState& s) { s.LeftDown(inside); };
}
// The click result is dropped here; the click test calls LeftUp itself to see it.
Step Up(bool inside) {
  return [=](PictureButtonState& s) { s.LeftUp(inside); };
}
Step Enable(bool on) {
  return [=](PictureButtonState& s) { s.SetEnabled(on); };
}

// This set has no disabled picture, so a disabled button using it falls back to Normal.
constexpr ButtonPictures kAll{true, true, false};
constexpr ButtonPictures kNormalOnly{};

TEST(PictureButtonState, PictureAndCaptureAfterInput) {
  // Capture follows the state and not the picture: with no hover picture the button draws Normal
  // but still captures. After a click it draws Normal and lets go until the next move.
  const std::vector<Case> cases = {
      {"idle", kAll, {}, ButtonPicture::Normal, false},
      {"pointer over", kAll, {Move(true)}, ButtonPicture::Hover, true},
      {"pointer left", kAll, {Move(true), Move(false)}, ButtonPicture::Normal, false},
      {"held inside", kAll, {Move(true), Down(true)}, ButtonPicture::Pressed, true},
      {"held, moved out", kAll, {Move(true), Down(true), Move(false)}, ButtonPicture::Normal, true},
      {"held, moved out and in", kAll, {Move(true), Down(true), Move(false), Move(true)}, ButtonPicture::Pressed, true},
      {"released outside", kAll, {Move(true), Down(true), Move(false), Up(false)}, ButtonPicture::Normal, false},
      {"clicked", kAll, {Move(true), Down(true), Up(true)}, ButtonPicture::Normal, false},
      {"clicked, pointer moves on it",
       kAll,
       {Move(true), Down(true), Up(true), Move(true)},
       ButtonPicture::Hover,
       true},
      {"no hover picture", kNormalOnly, {Move(true)}, ButtonPicture::Normal, true},
      {"no pressed picture", kNormalOnly, {Move(true), Down(true)}, ButtonPicture::Normal, true},
      {"disabled without picture", kAll, {Enable(false)}, ButtonPicture::Normal, false},
      {"disabled with picture", {true, true, true}, {Enable(false)}, ButtonPicture::Disabled, false},
      {"disabled ignores the mouse",
       {true, true, true},
       {Enable(false), Move(true), Down(true)},
       ButtonPicture::Disabled,
       false},
      {"disabled while held",
       kAll,
       {Move(true), Down(true), Enable(false), Enable(true)},
       ButtonPicture::Normal,
       false},
  };
  for (const Case& c : cases) {
    PictureButtonState state(c.pictures);
    for (const Step& step : c.steps) step(state);
    EXPECT_EQ(state.Picture(), c.picture) << c.name;
    EXPECT_EQ(state.CapturesMouse(), c.captures) << c.name;
  }
}

TEST(PictureButtonState, ClickOnlyForPressAndReleaseInside) {
  struct ClickCase {
    std::string name;
    std::vector<Step> before;
    bool release_inside;
    bool clicks;
  };
  // A press outside leaves held_ false, so moving in and releasing does not click. A click clears
  // held_, so a second release does not click again.
  const std::vector<ClickCase> cases = {
      {"press and release inside", {Move(true), Down(true)}, true, true},
      {"out and back in while held", {Move(true), Down(true), Move(false), Move(true)}, true, true},
      {"release outside", {Move(true), Down(true), Move(false)}, false, false},
      {"press outside, release inside", {Down(false), Move(true)}, true, false},
      {"release without press", {Move(true)}, true, false},
      {"second release after a click", {Move(true), Down(true), Up(true)}, true, false},
      {"disabled", {Move(true), Down(true), Enable(false)}, true, false},
  };
  for (const ClickCase& c : cases) {
    PictureButtonState state(kAll);
    for (const Step& step : c.before) step(state);
    // This release is the step under test; `before` holds only what led up to it.
    EXPECT_EQ(state.LeftUp(c.release_inside), c.clicks) << c.name;
  }
}

}  // namespace
}  // namespace gamebox::ui
