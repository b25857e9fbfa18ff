/*
 * Checks the scaling rule on the real window templates and on hand-worked numbers: sizes, edges,
 * rounding of halves, frames, the choice of picture set and the list of reported rectangles. Most
 * cases go to physical pixels and compare with a table or with the exact product, and several come
 * back to show that nothing is lost. The template tests follow the templates' own sizes, so a
 * changed window size needs new rows in the table.
 */
#include "ui/backends/win32/dpi_scaling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ui/templates/template.h"

namespace gamebox::ui::win32 {
namespace {

constexpr int kDpis[] = {96, 120, 144, 168, 192};

// Labels the failure messages. The switch has no default, so a compiler that checks enum switches
// can point out a new kind without a label.
std::string Name(WindowKind kind) {
  switch (kind) {
    case WindowKind::Lobby: return "lobby";
    case WindowKind::Game: return "game";
    case WindowKind::CloseChoice: return "close choice";
    case WindowKind::Splash: return "splash";
  }
  return "?";
}

// Each window's size at each dpi of the table (100, 125, 150, 175 and 200 %).
TEST(DpiScaling, EveryWindowAtEveryDpi) {
  struct Case {
    WindowKind kind;
    int dpi;
    Size physical;
  } cases[] = {
      {WindowKind::Splash, 96, {380, 250}},       {WindowKind::Splash, 120, {475, 313}},
      {WindowKind::Splash, 144, {570, 375}},      {WindowKind::Splash, 168, {665, 438}},
      {WindowKind::Splash, 192, {760, 500}},      {WindowKind::Lobby, 96, {811, 604}},
      {WindowKind::Lobby, 120, {1014, 755}},      {WindowKind::Lobby, 144, {1217, 906}},
      {WindowKind::Lobby, 168, {1419, 1057}},     {WindowKind::Lobby, 192, {1622, 1208}},
      {WindowKind::CloseChoice, 96, {368, 135}},  {WindowKind::CloseChoice, 120, {460, 169}},
      {WindowKind::CloseChoice, 144, {552, 203}}, {WindowKind::CloseChoice, 168, {644, 236}},
      {WindowKind::CloseChoice, 192, {736, 270}}, {WindowKind::Game, 96, {1180, 820}},
      {WindowKind::Game, 120, {1475, 1025}},      {WindowKind::Game, 144, {1770, 1230}},
      {WindowKind::Game, 168, {2065, 1435}},      {WindowKind::Game, 192, {2360, 1640}},
  };
  for (const Case& c : cases) {
    // The lobby's 811 × 604 at 144 dpi is 1216.5 × 906, so the table expects 1217 × 906.
    const Size logical = TemplateFor(c.kind).size;
    const Rect physical = ToPhysical(Rect{0, 0, logical.width, logical.height}, c.dpi);
    EXPECT_EQ((Size{physical.width, physical.height}), c.physical) << Name(c.kind) << " at " << c.dpi;
    // The splash's height of 250 at 120 dpi is 312.5 and becomes 313; back again, 313 × 96 / 120 =
    // 250.4 gives 250.
    EXPECT_EQ(ToLogical(physical, c.dpi), (Rect{0, 0, logical.width, logical.height}))
        << Name(c.kind) << " at " << c.dpi;
  }
}

// Every control of every window: within half a pixel of logical × dpi / 96 on each edge,
// and back to its logical rectangle exactly.
TEST(DpiScaling, EveryControlKeepsItsEdgesAndComesBack) {
  // The kinds are listed by hand: a new window is covered only once it is added here.
  for (WindowKind kind : {WindowKind::Lobby, WindowKind::Game, WindowKind::CloseChoice, WindowKind::Splash}) {
    for (int dpi : kDpis) {
      // The divisor is a double, since 120 / 96 in integers would be 1.
      const double factor = dpi / 96.0;
      for (const ControlTemplate& t : TemplateFor(kind).controls) {
        const Rect p = ToPhysical(t.rect, dpi);
        const std::string where = Name(kind) + " " + t.name + " at " + std::to_string(dpi);
        // The bound includes 0.5 because exact halves occur: an edge at 775 is 1162.5 at 144 dpi
        // and lands on 1163. The factors 1, 1.25, 1.5, 1.75 and 2 are exact in binary, so no extra
        // tolerance is needed.
        EXPECT_LE(std::abs(p.left - t.rect.left * factor), 0.5) << where;
        EXPECT_LE(std::abs(p.top - t.rect.top * factor), 0.5) << where;
        // The far edge is tested, not the width, which can be further off: edges 2 and 3 at 168
        // dpi land on 4 and 5, a width of 1 against 1.75.
        EXPECT_LE(std::abs(p.left + p.width - (t.rect.left + t.rect.width) * factor), 0.5) << where;
        EXPECT_LE(std::abs(p.top + p.height - (t.rect.top + t.rect.height) * factor), 0.5) << where;
        EXPECT_EQ(ToLogical(p, dpi), t.rect) << where;
        // The size overload must agree with the rectangle one, so a control resized where it
        // stands keeps the same far edges.
        EXPECT_EQ(ToPhysical(Size{t.rect.width, t.rect.height}, Point{t.rect.left, t.rect.top}, dpi),
                  (Size{p.width, p.height}))
            << where;
      }
    }
  }
}

// Rectangles that meet at 96 dpi meet at every dpi: the lobby's minimise and close buttons.
TEST(DpiScaling, NeighboursStillMeet) {
  // The shared edge is 737 + 38 = 775. At 120 dpi both rectangles scale it to 969 (968.75), so
  // neither a gap nor an overlap appears.
  const Rect minimise{737, 0, 38, 19}, close{775, 0, 30, 19};
  for (int dpi : kDpis) {
    const Rect m = ToPhysical(minimise, dpi), c = ToPhysical(close, dpi);
    EXPECT_EQ(m.left + m.width, c.left) << dpi;
  }
}

TEST(DpiScaling, HalvesRoundUpAndNegativesFloor) {
  struct Case {
    int logical, dpi, physical;
  } cases[] = {
      {1, 144, 2},               // 1.5
      {3, 120, 4},               // 3.75
      {2, 120, 3},               // 2.5
      {-1, 144, -1},             // -1.5: the lobby's browser one pixel off the edge
      {-1, 120, -1},             // -1.25
      {-1, 168, -2},             // -1.75
      {-3, 144, -4},             // -4.5
      {0, 168, 0},   {7, 0, 7},  // no dpi: 96
  };
  for (const Case& c : cases) EXPECT_EQ(ToPhysical(c.logical, c.dpi), c.physical) << c.logical << " at " << c.dpi;
  EXPECT_EQ(ToLogical(1217, 144), 811);   // 811.33
  EXPECT_EQ(ToLogical(1920, 168), 1097);  // 1097.14
  EXPECT_EQ(ToLogical(3, 192), 2);        // 1.5
}

// A window with a frame: the client area scales, the frame is the system's at each dpi.
TEST(DpiScaling, FramedWindowScalesItsClientArea) {
  // Left, top, right, bottom: the client area of the 368 × 135 window is 368 - 6 = 362 by 135 - 25
  // = 110.
  const FrameInsets at_96{3, 22, 3, 3};
  struct Case {
    int dpi;
    FrameInsets at_dpi;
    Rect physical;
  } cases[] = {
      {96, at_96, {100, 50, 368, 135}},
      // client 362 × 110 at (103, 72): 543 × 165 at (155, 108)
      {144, {4, 30, 4, 4}, {151, 78, 551, 199}},
      // client 724 × 220 at (206, 144)
      {192, {5, 37, 5, 5}, {201, 107, 734, 262}},
  };
  const Rect logical{100, 50, 368, 135};
  for (const Case& c : cases) {
    // At 144 dpi the client's 543 × 165 at (155, 108) gains 4 on the left and 30 above, so the
    // window starts at (151, 78) and measures 543 + 8 = 551 by 165 + 34 = 199.
    EXPECT_EQ(OuterToPhysical(logical, c.dpi, at_96, c.at_dpi), c.physical) << c.dpi;
    EXPECT_EQ(OuterToLogical(c.physical, c.dpi, at_96, c.at_dpi), logical) << c.dpi;
  }
  // No frame (the frameless windows, full screen): the plain rectangle rule.
  EXPECT_EQ(OuterToPhysical(logical, 120, {}, {}), ToPhysical(logical, 120));
}

TEST(DpiScaling, TwiceSizeArtFrom150Percent) {
  struct Case {
    int dpi, set;
    Size drawn;  // of the lobby's strip: 811 × 19 logical, 1622 × 38 at twice the size
  } cases[] = {
      {96, 1, {811, 19}},   {120, 1, {1014, 24}}, {143, 1, {1208, 28}},
      {144, 2, {1217, 29}}, {168, 2, {1419, 33}}, {192, 2, {1622, 38}},
  };
  for (const Case& c : cases) {
    // 143 and 144 stand on either side of the threshold, so a change from "at least" to "above"
    // would show here.
    EXPECT_EQ(PictureSetFor(c.dpi), c.set) << c.dpi;
    // The larger art must be halved before it is scaled: 1622 / 2 = 811, then 1216.5 at 144 dpi,
    // drawn 1217 wide.
    const Size pixels = c.set == 2 ? Size{1622, 38} : Size{811, 19};
    EXPECT_EQ(PictureSizeAt(pixels, c.set, c.dpi), c.drawn) << c.dpi;
  }
}

TEST(ReportedRects, TheLatestReportOfALogicalRectangleWins) {
  ReportedRects reported;
  EXPECT_EQ(reported.PhysicalOf({0, 0, 811, 604}), std::nullopt);
  reported.Remember({0, 0, 811, 604}, {0, 0, 1217, 906});
  reported.Remember({0, 0, 811, 604}, {1, 0, 1216, 906});
  EXPECT_EQ(reported.PhysicalOf({0, 0, 811, 604}), (Rect{1, 0, 1216, 906}));
  // Only the last few are kept.
  for (int i = 1; i <= 8; ++i) reported.Remember({i, 0, 10, 10}, {i * 2, 0, 20, 20});
  // The eight reports of the loop fill the list and push the older pair out, while the first of
  // the eight, checked below, is still there.
  EXPECT_EQ(reported.PhysicalOf({0, 0, 811, 604}), std::nullopt);
  EXPECT_EQ(reported.PhysicalOf({8, 0, 10, 10}), (Rect{16, 0, 20, 20}));
  EXPECT_EQ(reported.PhysicalOf({1, 0, 10, 10}), (Rect{2, 0, 20, 20}));
  reported.Clear();
  EXPECT_EQ(reported.PhysicalOf({8, 0, 10, 10}), std::nullopt);
}

}  // namespace
}  // namespace gamebox::ui::win32
