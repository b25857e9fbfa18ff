// Which presses move a window whose template asks for dragging by the client area.
#pragma once

#include "ui/templates/template.h"

namespace gamebox::ui {

// The press target: the window's own client area (no control) or a control kind.
struct PressTarget {
  bool client_area = false;
  ControlKind kind = ControlKind::PictureBox;
};

// True when a left press on `target` drags the window instead of reaching the
// control: the client area itself, picture boxes and labels; never buttons,
// hyperlinks or the browser, and nothing in a window without the setting.
constexpr bool PressDragsWindow(const WindowTemplate& window, PressTarget target) {
  if (!window.drag_by_client_area) return false;
  if (target.client_area) return true;
  return target.kind == ControlKind::PictureBox || target.kind == ControlKind::Label;
}

}  // namespace gamebox::ui
