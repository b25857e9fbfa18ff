// The Win32 backend's scaling rule, pure (no Windows header): the templates and the core
// speak logical pixels, the pixels of a screen at 96 dpi; a window on a screen of another
// dpi is laid out in physical pixels, logical × dpi / 96. Built in every build, so its
// tests run on Linux too.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "ui/types/types.h"

namespace gamebox::ui::win32 {

inline constexpr int kStandardDpi = 96;
// From this dpi (150 %) on, pictures come from the twice-size set.
inline constexpr int kTwiceSizeArtFromDpi = 144;

// One coordinate or length: logical × dpi / 96, halves rounded up. A dpi below 1 counts as
// 96. Nearest rounding keeps ToLogical(ToPhysical(x)) == x at every dpi of 96 and above.
int ToPhysical(int logical, int dpi);
// The other way, physical × 96 / dpi, halves rounded up.
int ToLogical(int physical, int dpi);

// A rectangle scales by its edges, so that rectangles that meet at 96 dpi still meet
// (the lobby's strip, corner and caption buttons) and a picture box keeps its place.
Rect ToPhysical(const Rect& logical, int dpi);
Rect ToLogical(const Rect& physical, int dpi);
// A control's new size: its far edges scaled from where it stands (`logical_origin`).
Size ToPhysical(Size logical, Point logical_origin, int dpi);

// What a window's frame adds around its client area on each side, in pixels.
struct FrameInsets {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const FrameInsets&) const = default;
};

// A window's outer rectangle. Its client area scales as a rectangle; the frame around it
// is the system's at each dpi (`frame_at_standard` at 96, `frame_at_dpi` at `dpi`), whose
// caption and borders do not grow in proportion. The templates' sizes are outer sizes
// at 96 dpi.
Rect OuterToPhysical(const Rect& logical, int dpi, FrameInsets frame_at_standard, FrameInsets frame_at_dpi);
Rect OuterToLogical(const Rect& physical, int dpi, FrameInsets frame_at_standard, FrameInsets frame_at_dpi);

// The picture set for a dpi: 2 (the twice-size art) from 144 dpi on, else 1.
int PictureSetFor(int dpi);
// The size, in physical pixels, a picture of the set `picture_set` with `pixels` pixels
// is drawn at on a screen of `dpi`: its logical size scaled.
Size PictureSizeAt(Size pixels, int picture_set, int dpi);

// Logical rectangles a window reported, with the physical ones they came from. A logical
// rectangle cannot name every physical pixel at 125 % or 150 %: a rectangle the core got
// from the window and hands back (full screen's return, a re-centring) goes back to the
// exact physical place. Most recent first; a few are kept.
class ReportedRects {
 public:
  void Remember(const Rect& logical, const Rect& physical);
  std::optional<Rect> PhysicalOf(const Rect& logical) const;
  void Clear() { entries_.clear(); }

 private:
  static constexpr std::size_t kKept = 8;
  std::vector<std::pair<Rect, Rect>> entries_;
};

}  // namespace gamebox::ui::win32
