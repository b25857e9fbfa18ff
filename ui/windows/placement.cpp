/*
 * Works out window rectangles by arithmetic alone, without asking the platform. Width and height
 * are handled separately by Fit, so one side may be shrunk while the other is just moved.
 * CentredPlacement centres first and then passes the result through KeepInWorkArea.
 */
#include "ui/windows/placement.h"

#include <algorithm>

namespace gamebox::ui {
namespace {

// One side: position and extent of the window along it, within [start, start + room).
void Fit(int& position, int& extent, int start, int room, Oversize oversize) {
  if (extent <= room) {
    // std::clamp needs a lower bound not above the upper one, which the test of extent against
    // room guarantees. With position 48, extent 604, start 0 and room 640 the upper bound is 36,
    // so the window moves to 36.
    position = std::clamp(position, start, start + room - extent);
    return;
  }
  switch (oversize) {
    case Oversize::kAtCorner: position = start; break;
    case Oversize::kShrinkToFit:
      position = start;
      extent = room;
      break;
    case Oversize::kCentreOnScreen: break;
  }
}

}  // namespace

Oversize OversizeFor(const WindowTemplate& tmpl) {
  // Tested first, so a resizable window shrinks even if it can also be dragged by its client area.
  if (tmpl.frame == Frame::Sizing) return Oversize::kShrinkToFit;
  if (tmpl.frame != Frame::None || tmpl.drag_by_client_area) return Oversize::kAtCorner;
  return Oversize::kCentreOnScreen;
}

Rect KeepInWorkArea(Rect window, Rect work_area, Oversize oversize) {
  if (work_area.width <= 0 || work_area.height <= 0) return window;
  Fit(window.left, window.width, work_area.left, work_area.width, oversize);
  Fit(window.top, window.height, work_area.top, work_area.height, oversize);
  return window;
}

Rect CentredPlacement(Size window, Size screen, Rect work_area, Oversize oversize) {
  const Rect centred{(screen.width - window.width) / 2, (screen.height - window.height) / 2, window.width,
                     window.height};
  // Must happen before the call below, which returns the window unchanged for an empty area and
  // would leave an oversized one at negative coordinates.
  if (work_area.width <= 0 || work_area.height <= 0) work_area = Rect{0, 0, screen.width, screen.height};
  return KeepInWorkArea(centred, work_area, oversize);
}

}  // namespace gamebox::ui
