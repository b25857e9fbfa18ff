// Where a window goes on the screen: centred, with its frame kept inside the work
// area (the screen less its panels and docks) so that its title bar stays reachable.
#pragma once

#include "ui/templates/template.h"
#include "ui/types/types.h"

namespace gamebox::ui {

// What happens to a side of a window that is larger than the work area.
enum class Oversize {
  kAtCorner,        // starts at the work area's edge, keeps its size
  kShrinkToFit,     // resizable: starts at the edge and is shrunk to the work area
  kCentreOnScreen,  // nothing on it to reach: centred all the same (negative coordinates)
};

// A resizable window shrinks; one that can be moved (a caption, or a drag by its
// client area) goes to the corner; one that can do neither stays centred.
Oversize OversizeFor(const WindowTemplate& tmpl);

// Centred on the screen, left = (screen width − width) / 2 and top likewise (signed,
// truncating toward zero), then kept inside the work area as KeepInWorkArea does.
Rect CentredPlacement(Size window, Size screen, Rect work_area, Oversize oversize);

// `window` moved, not resized, into the work area along each side where it fits
// there; a side that does not fit is handled by `oversize`. An empty work area
// stands for the whole screen at (0, 0) of `screen`.
Rect KeepInWorkArea(Rect window, Rect work_area, Oversize oversize);

}  // namespace gamebox::ui
