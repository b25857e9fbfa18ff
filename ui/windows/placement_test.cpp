/*
 * Checks the placement arithmetic with tables of rectangles, so no window or display is needed.
 * The first suite goes through centring and fitting together, the second gives KeepInWorkArea a
 * rectangle that is already placed, and the last test covers the choice of the oversize rule from
 * a template. The expected values are literal numbers, so a change of rounding or of a rule shows
 * up as a failed row.
 */
#include "ui/windows/placement.h"

#include <gtest/gtest.h>

#include <string>

namespace gamebox::ui {
namespace {

// One row of the centring suite; `name` becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores.
struct PlacementCase {
  std::string name;
  Size window;
  Size screen;
  Rect work_area;
  Oversize oversize;
  Rect expected;
};

class CentredPlacementTest : public testing::TestWithParam<PlacementCase> {};

// Rect compares all four fields, so a row fails on a wrong size as well as on a wrong position.
TEST_P(CentredPlacementTest, CentresAndKeepsTheFrameInsideTheWorkArea) {
  const PlacementCase& c = GetParam();
  EXPECT_EQ(CentredPlacement(c.window, c.screen, c.work_area, c.oversize), c.expected);
}

// The sizes are fixed here rather than read from the templates, so these rows do not change when a
// template does.
constexpr Size kGame{1180, 820};
constexpr Size kLobby{811, 604};
constexpr Size kSplash{380, 250};

// The first row gives (1280 - 1180) / 2 = 50 and (1024 - 820) / 2 = 102. With a 740 high work area
// on a 768 high screen, the game window's top would be (768 - 820) / 2 = -26; 820 does not fit
// into 740, so the top goes to the area's edge and the height becomes 740, while the width stays
// at 1180. The splash row shows the rounding toward zero: (301 - 380) / 2 is -39, not -40.
INSTANTIATE_TEST_SUITE_P(
    Screens, CentredPlacementTest,
    testing::Values(
        // Fitting windows keep the centring formula.
        PlacementCase{
            "GameOn1280x1024", kGame, {1280, 1024}, {0, 0, 1280, 1024}, Oversize::kShrinkToFit, {50, 102, 1180, 820}},
        PlacementCase{
            "LobbyOn1024x768", kLobby, {1024, 768}, {0, 0, 1024, 768}, Oversize::kAtCorner, {106, 82, 811, 604}},
        PlacementCase{"OddRoomTruncates",
                      kSplash,
                      {1023, 767},
                      {0, 0, 1023, 767},
                      Oversize::kCentreOnScreen,
                      {321, 258, 380, 250}},
        // A centred frame reaching under a panel moves out from under it, no further.
        PlacementCase{
            "LobbyUnderATopPanel", kLobby, {1024, 700}, {0, 60, 1024, 640}, Oversize::kAtCorner, {106, 60, 811, 604}},
        PlacementCase{
            "LobbyOverABottomPanel", kLobby, {1024, 700}, {0, 0, 1024, 640}, Oversize::kAtCorner, {106, 36, 811, 604}},
        PlacementCase{
            "LobbyBesideALeftDock", kLobby, {900, 768}, {120, 0, 780, 768}, Oversize::kAtCorner, {120, 82, 811, 604}},
        // The resizable game window is shrunk to the work area where it is too large.
        PlacementCase{
            "GameOn1024x768", kGame, {1024, 768}, {0, 0, 1024, 768}, Oversize::kShrinkToFit, {0, 0, 1024, 768}},
        PlacementCase{"GameOn1366x768WithABottomPanel",
                      kGame,
                      {1366, 768},
                      {0, 0, 1366, 740},
                      Oversize::kShrinkToFit,
                      {93, 0, 1180, 740}},
        PlacementCase{"GameOn1366x768WithATopPanel",
                      kGame,
                      {1366, 768},
                      {0, 28, 1366, 740},
                      Oversize::kShrinkToFit,
                      {93, 28, 1180, 740}},
        // A window that cannot be resized goes to the corner with its title bar.
        PlacementCase{
            "TooLargeAtTheCorner", kLobby, {801, 599}, {0, 24, 801, 575}, Oversize::kAtCorner, {0, 24, 811, 604}},
        // Nothing on the splash to reach: centred, at negative coordinates.
        PlacementCase{"SplashLargerThanTheScreen",
                      kSplash,
                      {301, 199},
                      {0, 0, 301, 199},
                      Oversize::kCentreOnScreen,
                      {-39, -25, 380, 250}},
        // A work area the platform could not give counts as the whole screen.
        PlacementCase{"NoWorkArea", kGame, {1024, 768}, {}, Oversize::kShrinkToFit, {0, 0, 1024, 768}}),
    [](const testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

// Has no screen size, unlike the centring rows: the function under test knows only the window and
// the work area.
struct KeepCase {
  std::string name;
  Rect window;
  Rect work_area;
  Oversize oversize;
  Rect expected;
};

class KeepInWorkAreaTest : public testing::TestWithParam<KeepCase> {};

// The same call serves windows that are moved later, so the starting position matters here and is
// not recomputed from a centre.
TEST_P(KeepInWorkAreaTest, MovesWhereItFitsAndHandlesTheRest) {
  const KeepCase& c = GetParam();
  EXPECT_EQ(KeepInWorkArea(c.window, c.work_area, c.oversize), c.expected);
}

// In the row off the right and bottom, 900 stays because it is below 1920 - 800 = 1120, while 700
// is cut to 1040 - 600 = 440. The second-monitor row starts its area at 1920, which shows that the
// limits are counted from the area's own origin and not from zero. The three rows with a 1180 wide
// window differ only in the oversize rule.
INSTANTIATE_TEST_SUITE_P(
    Rectangles, KeepInWorkAreaTest,
    testing::Values(
        KeepCase{"InsideStaysExactly",
                 {100, 50, 1000, 700},
                 {0, 0, 1920, 1040},
                 Oversize::kShrinkToFit,
                 {100, 50, 1000, 700}},
        KeepCase{"OffTheLeftAndTop", {-77, -6, 800, 600}, {0, 0, 1024, 768}, Oversize::kShrinkToFit, {0, 0, 800, 600}},
        KeepCase{"OffTheRightAndBottom",
                 {900, 700, 800, 600},
                 {0, 0, 1920, 1040},
                 Oversize::kAtCorner,
                 {900, 440, 800, 600}},
        KeepCase{
            "OnASecondMonitor", {1950, 10, 800, 600}, {1920, 0, 1280, 1024}, Oversize::kAtCorner, {1950, 10, 800, 600}},
        KeepCase{"TooWideShrinks", {-77, -6, 1180, 820}, {0, 0, 1024, 768}, Oversize::kShrinkToFit, {0, 0, 1024, 768}},
        KeepCase{"TooWideAtTheCorner", {-77, -6, 1180, 820}, {0, 0, 1024, 768}, Oversize::kAtCorner, {0, 0, 1180, 820}},
        KeepCase{"TooWideCentredStays",
                 {-77, -6, 1180, 820},
                 {0, 0, 1024, 768},
                 Oversize::kCentreOnScreen,
                 {-77, -6, 1180, 820}},
        KeepCase{
            "EmptyWorkAreaChangesNothing", {-77, -6, 1180, 820}, {}, Oversize::kShrinkToFit, {-77, -6, 1180, 820}}),
    [](const testing::TestParamInfo<KeepCase>& info) { return info.param.name; });

// Changes one template step by step, so each expectation depends on the fields set so far.
TEST(OversizeForTest, FromTheFrameAndTheDrag) {
  WindowTemplate t;
  t.frame = Frame::Sizing;
  EXPECT_EQ(OversizeFor(t), Oversize::kShrinkToFit);
  // Any frame other than None gives something to grab, so the drag flag does not matter here.
  t.frame = Frame::ToolWindow;
  EXPECT_EQ(OversizeFor(t), Oversize::kAtCorner);
  t.frame = Frame::None;
  t.drag_by_client_area = true;
  EXPECT_EQ(OversizeFor(t), Oversize::kAtCorner);
  // With no frame, the drag flag alone decides between the corner and the centre.
  t.drag_by_client_area = false;
  EXPECT_EQ(OversizeFor(t), Oversize::kCentreOnScreen);
  // The four windows of the program.
  EXPECT_EQ(OversizeFor(TemplateFor(WindowKind::Game)), Oversize::kShrinkToFit);
  // These lines tie the rule to the real templates: changing a window's frame or drag flag there
  // changes where it lands when it is too large.
  EXPECT_EQ(OversizeFor(TemplateFor(WindowKind::Lobby)), Oversize::kAtCorner);
  EXPECT_EQ(OversizeFor(TemplateFor(WindowKind::CloseChoice)), Oversize::kAtCorner);
  EXPECT_EQ(OversizeFor(TemplateFor(WindowKind::Splash)), Oversize::kCentreOnScreen);
}

}  // namespace
}  // namespace gamebox::ui
