// A hyperlink's text colour: the mouse-over colour while the pointer is over it,
// otherwise the opened colour when its last press opened the address, otherwise
// the normal colour. Toolkit-free.
#pragma once

#include <string>

#include "ui/templates/template.h"

namespace gamebox::ui {

class HyperlinkState {
 public:
  void PointerEntered() { over_ = true; }
  void PointerLeft() { over_ = false; }
  // A left press; `opened`: whether the address was handed to the browser.
  void Pressed(bool opened) { opened_ = opened; }

  Color TextColor() const { return over_ ? kLinkHover : opened_ ? kLinkOpened : kLinkNormal; }
  // The pointer is over the link: the link holds the mouse to see it leave, and
  // shows the hand-shaped pointer.
  bool PointerOver() const { return over_; }

 private:
  bool over_ = false;
  bool opened_ = false;
};

// The text a hyperlink shows: its caption, or its address when the caption is empty.
inline const std::string& HyperlinkText(const std::string& caption, const std::string& address) {
  return caption.empty() ? address : caption;
}

}  // namespace gamebox::ui
