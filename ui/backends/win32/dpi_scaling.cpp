/*
 * Converts lengths, rectangles and window frames between logical and physical pixels in integer
 * arithmetic. It all comes down to one rounding division: rectangles pass each edge through it and
 * take their sizes as differences, and outer window rectangles lose one frame, are scaled, and
 * gain the other. A short list of exact pairs answers where rounding cannot lead back to the
 * physical place.
 */
#include "ui/backends/win32/dpi_scaling.h"

#include <algorithm>
#include <cstdint>

namespace gamebox::ui::win32 {
namespace {

int Valid(int dpi) { return dpi > 0 ? dpi : kStandardDpi; }

// value × numerator / denominator, to the nearest integer, halves up (toward +∞), in 64 bits.
int Scale(int value, int numerator, int denominator) {
  // Adding half the divisor turns floor into nearest. 3 at 120 dpi: 3 × 2 × 120 + 96 = 816, and
  // 816 / 192 gives 4 (3.75). Doubling keeps the half whole for an odd denominator.
  const std::int64_t scaled = static_cast<std::int64_t>(value) * 2 * numerator + denominator;
  const std::int64_t twice = static_cast<std::int64_t>(denominator) * 2;
  std::int64_t result = scaled / twice;
  // C++ division truncates toward zero: -1 at 168 dpi is -240 / 192 = -1, remainder -48, so one
  // less gives -2.
  if (scaled % twice != 0 && scaled < 0) --result;  // floor division
  return static_cast<int>(result);
}

Rect Deflate(const Rect& r, FrameInsets f) {
  return {r.left + f.left, r.top + f.top, r.width - f.left - f.right, r.height - f.top - f.bottom};
}

Rect Inflate(const Rect& r, FrameInsets f) {
  return {r.left - f.left, r.top - f.top, r.width + f.left + f.right, r.height + f.top + f.bottom};
}

}  // namespace

int ToPhysical(int logical, int dpi) { return Scale(logical, Valid(dpi), kStandardDpi); }

int ToLogical(int physical, int dpi) { return Scale(physical, kStandardDpi, Valid(dpi)); }

Rect ToPhysical(const Rect& logical, int dpi) {
  const int left = ToPhysical(logical.left, dpi), top = ToPhysical(logical.top, dpi);
  // Left 1, width 1 at 144 dpi: the edges land on 2 and 3, so the width is 1, though a length of 1
  // alone scales to 2.
  return {left, top, ToPhysical(logical.left + logical.width, dpi) - left,
          ToPhysical(logical.top + logical.height, dpi) - top};
}

Rect ToLogical(const Rect& physical, int dpi) {
  const int left = ToLogical(physical.left, dpi), top = ToLogical(physical.top, dpi);
  return {left, top, ToLogical(physical.left + physical.width, dpi) - left,
          ToLogical(physical.top + physical.height, dpi) - top};
}

Size ToPhysical(Size logical, Point logical_origin, int dpi) {
  const Rect r = ToPhysical(Rect{logical_origin.x, logical_origin.y, logical.width, logical.height}, dpi);
  return {r.width, r.height};
}

Rect OuterToPhysical(const Rect& logical, int dpi, FrameInsets frame_at_standard, FrameInsets frame_at_dpi) {
  return Inflate(ToPhysical(Deflate(logical, frame_at_standard), dpi), frame_at_dpi);
}

Rect OuterToLogical(const Rect& physical, int dpi, FrameInsets frame_at_standard, FrameInsets frame_at_dpi) {
  return Inflate(ToLogical(Deflate(physical, frame_at_dpi), dpi), frame_at_standard);
}

int PictureSetFor(int dpi) { return Valid(dpi) >= kTwiceSizeArtFromDpi ? 2 : 1; }

Size PictureSizeAt(Size pixels, int picture_set, int dpi) {
  // A set below 1 counts as 1, which keeps the divisor above zero.
  const int set = std::max(picture_set, 1);
  // The twice-size set's logical size is half its pixels (the art is drawn at even sizes).
  return {ToPhysical(Scale(pixels.width, 1, set), dpi), ToPhysical(Scale(pixels.height, 1, set), dpi)};
}

void ReportedRects::Remember(const Rect& logical, const Rect& physical) {
  // Dropping the old pair first keeps each logical rectangle in the list once, so the lookup's
  // first match is its latest report.
  std::erase_if(entries_, [&](const auto& entry) { return entry.first == logical; });
  entries_.insert(entries_.begin(), {logical, physical});
  if (entries_.size() > kKept) entries_.resize(kKept);
}

std::optional<Rect> ReportedRects::PhysicalOf(const Rect& logical) const {
  for (const auto& [reported, physical] : entries_) {
    if (reported == logical) return physical;
  }
  return std::nullopt;
}

}  // namespace gamebox::ui::win32
