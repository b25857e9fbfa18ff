/*
 * Turns mouse input into the button's state through two flags, over_ and held_, and derives the
 * picture from them on demand. While the button is disabled, mouse input is ignored.
 */
#include "ui/controls/picture_button_state.h"

namespace gamebox::ui {

void PictureButtonState::PointerMoved(bool inside) {
  if (!enabled_) return;
  over_ = inside;
}

void PictureButtonState::LeftDown(bool inside) {
  if (!enabled_) return;
  over_ = inside;
  held_ = inside;
}

bool PictureButtonState::LeftUp(bool inside) {
  if (!enabled_) return false;
  // held_ is set only by a press inside, so a press begun elsewhere and released here gives no
  // click.
  const bool click = held_ && inside;
  held_ = false;
  // A click returns the button to normal until the pointer moves again.
  over_ = inside && !click;
  return click;
}

void PictureButtonState::SetEnabled(bool enabled) {
  enabled_ = enabled;
  // Clearing both flags drops a press in progress, so enabling again starts at Normal.
  if (!enabled) over_ = held_ = false;
}

ButtonPicture PictureButtonState::State() const {
  if (!enabled_) return ButtonPicture::Disabled;
  // Dragged off while held, the button shows Normal yet stays held.
  if (held_) return over_ ? ButtonPicture::Pressed : ButtonPicture::Normal;
  return over_ ? ButtonPicture::Hover : ButtonPicture::Normal;
}

ButtonPicture PictureButtonState::Picture() const {
  switch (State()) {
    case ButtonPicture::Hover: return pictures_.hover ? ButtonPicture::Hover : ButtonPicture::Normal;
    case ButtonPicture::Pressed: return pictures_.pressed ? ButtonPicture::Pressed : ButtonPicture::Normal;
    case ButtonPicture::Disabled: return pictures_.disabled ? ButtonPicture::Disabled : ButtonPicture::Normal;
    case ButtonPicture::Normal: break;
  }
  return ButtonPicture::Normal;
}

}  // namespace gamebox::ui
