// A picture button's states and what its mouse input does to them. Toolkit-free:
// the backends feed it pointer and button input and draw the picture it names.
#pragma once

namespace gamebox::ui {

// Which of the button's pictures to draw (a missing one falls back to Normal).
enum class ButtonPicture { Normal, Hover, Pressed, Disabled };

// The pictures a button has; the normal one always exists.
struct ButtonPictures {
  bool hover = false;
  bool pressed = false;
  bool disabled = false;
};

class PictureButtonState {
 public:
  explicit PictureButtonState(ButtonPictures pictures = {}) : pictures_(pictures) {}

  // Pointer input, in the button's own terms. `inside`: the pointer is over the button.
  void PointerMoved(bool inside);
  void PointerLeft() { PointerMoved(false); }
  void LeftDown(bool inside);
  // True when the release fires a click: a press inside followed by a release inside.
  bool LeftUp(bool inside);
  void SetEnabled(bool enabled);

  // The picture to draw now, after the fall-back to the normal one.
  ButtonPicture Picture() const;
  // The state's own picture before the fall-back.
  ButtonPicture State() const;
  // Whether the button holds the mouse so that it sees the pointer leave.
  bool CapturesMouse() const { return enabled_ && (over_ || held_); }
  bool enabled() const { return enabled_; }

 private:
  ButtonPictures pictures_;
  bool enabled_ = true;
  bool over_ = false;  // the pointer is over the button
  bool held_ = false;  // the left button went down on the button and is still down
};

}  // namespace gamebox::ui
