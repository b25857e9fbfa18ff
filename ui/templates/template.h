// Window templates: the windows' layouts as data. Texts here are UTF-8 (the backends
// show them); control names are the program's identifiers for them. Every member has
// a default, so a template names only what differs (designated initialisers).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/types/types.h"

namespace gamebox::ui {

enum class ControlKind { PictureBox, PictureButton, Hyperlink, Label, PushButton, Browser, Volume };
enum class Frame { None, Sizing, ToolWindow };

struct Color {
  std::uint8_t r = 0, g = 0, b = 0;
  bool system = false;  // the platform's button-face colour
  bool operator==(const Color&) const = default;
};
inline constexpr Color kSystemColor{0, 0, 0, true};

struct Font {
  std::string family_utf8{};  // empty: the system's default GUI font
  int height = 0;             // character height in pixels; 0: the default
};

struct ControlTemplate {
  ControlKind kind = ControlKind::PictureBox;
  std::string name{};    // unique within the window
  std::string parent{};  // empty: the window; otherwise a picture box of it
  Rect rect;
  bool visible = true;
  bool tab_stop = false;
  Color background = kSystemColor;
  // Picture box: `picture`, `stretch`, `animate`. Picture button: the four pictures
  // (None where absent; drawn as the normal one).
  ImageId picture = ImageId::None;
  ImageId hover = ImageId::None;
  ImageId pressed = ImageId::None;
  ImageId disabled = ImageId::None;
  bool stretch = false;
  bool animate = false;
  // Label, push button and hyperlink caption; hyperlink address.
  std::string text_utf8{};
  std::string address{};
  Font font{};
  Color text_color{0, 0, 0, false};
  bool word_wrap = false;
};

struct MenuTemplate {
  std::string name{};
  std::vector<std::string> items_utf8{};
};

struct WindowTemplate {
  WindowKind kind = WindowKind::Lobby;
  Size size;
  Frame frame = Frame::Sizing;
  std::string caption_utf8{};
  bool visible = true;  // shown when its load has run the creation handler
  bool taskbar_button = true;
  bool drag_by_client_area = false;
  bool esc_closes = true;
  Color background = kSystemColor;
  ImageId background_image = ImageId::None;  // tiled from the top-left corner
  std::vector<ControlTemplate> controls{};   // stacking order, top-most first
  std::vector<MenuTemplate> menus{};         // hidden pop-up menus
};

const WindowTemplate& TemplateFor(WindowKind kind);

// Hyperlink colours, shared by every link of the system.
inline constexpr Color kLinkNormal{0, 0, 255, false};
inline constexpr Color kLinkHover{49, 106, 197, false};
inline constexpr Color kLinkOpened{128, 0, 0, false};

}  // namespace gamebox::ui
