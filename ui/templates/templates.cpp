// The four windows' templates. Controls a handler addresses take their names from
// ui/templates/names.h; the others are named here only.
#include "ui/templates/names.h"
#include "ui/templates/template.h"

namespace gamebox::ui {
namespace {

// std::string takes a string_view only by explicit conversion, so the names.h constants cannot
// initialise a name field directly.
std::string Name(std::string_view name) { return std::string(name); }

// The order of the controls matters: the close and minimise buttons come before the corner
// picture, which spans 574 to 811 and would otherwise cover them, and the browser, larger than the
// window, comes last. The two buttons meet edge to edge, 737 + 38 = 775. The official link names
// its parent by the same literal as the bottom strip's name, so both must change together.
const WindowTemplate& Lobby() {
  // A function-local static is built once, on the first call, and C++ makes that thread-safe.
  // Designated initialisers must follow the order in which the members are declared, so a new
  // field goes in its place and not at the end.
  static const WindowTemplate lobby{
      .kind = WindowKind::Lobby,
      .size = {811, 604},
      .frame = Frame::None,
      .drag_by_client_area = true,
      .controls =
          {
              {.kind = ControlKind::PictureBox,
               .name = "图片框4",
               .rect = {0, 0, 159, 2},
               .background = Color{90, 185, 230}},
              {.kind = ControlKind::PictureButton,
               .name = Name(names::kLobbyCloseButton),
               .rect = {775, 0, 30, 19},
               .picture = ImageId::CloseNormal,
               .hover = ImageId::CloseHover,
               .pressed = ImageId::ClosePressed},
              {.kind = ControlKind::PictureButton,
               .name = Name(names::kLobbyMinimiseButton),
               .rect = {737, 0, 38, 19},
               .picture = ImageId::MinimiseNormal,
               .hover = ImageId::MinimiseHover,
               .pressed = ImageId::MinimisePressed},
              {.kind = ControlKind::PictureBox,
               .name = "图片框3",
               .rect = {574, 0, 237, 60},
               .picture = ImageId::LobbyCorner},
              {.kind = ControlKind::Hyperlink,
               .name = Name(names::kLobbyHiddenLink),
               .rect = {360, 488, 80, 24},
               .visible = false,
               .text_color = kLinkNormal},
              {.kind = ControlKind::PictureButton,
               .name = Name(names::kLobbyRefreshButton),
               .rect = {714, 584, 89, 20},
               .picture = ImageId::Refresh},
              {.kind = ControlKind::PictureBox,
               .name = "图片框1",
               .rect = {153, 0, 811, 19},
               .picture = ImageId::LobbyStrip},
              {.kind = ControlKind::PictureBox,
               .name = "图片框2",
               .rect = {0, 583, 811, 24},
               .background = Color{83, 183, 229}},
              {.kind = ControlKind::Hyperlink,
               .name = Name(names::kLobbyOfficialLink),
               .parent = "图片框2",
               .rect = {48, 1, 184, 20},
               .background = Color{88, 183, 229},
               .text_color = kLinkNormal},
              {.kind = ControlKind::Browser,
               .name = Name(names::kBrowser),
               .rect = {-1, -1, 831, 605},
               .tab_stop = true},
          },
      // Item order is the one names.h numbers (kTrayMenuShow, kTrayMenuSite, kTrayMenuExit).
      .menus = {{.name = Name(names::kTrayMenu), .items_utf8 = {"显示程序窗口", "访问官方网站", "退出游戏盒子"}}},
  };
  return lobby;
}

// The browser fills the whole 1180 by 820 area at the bottom of the stack; the volume control,
// label and link above it start hidden. The link has the same name as the lobby's hidden link,
// which is allowed because names need be unique only within a window.
const WindowTemplate& Game() {
  static const WindowTemplate game{
      .kind = WindowKind::Game,
      .size = {1180, 820},
      .frame = Frame::Sizing,
      .drag_by_client_area = true,
      .controls =
          {
              {.kind = ControlKind::Volume, .name = "系统音量1", .rect = {768, 352, 26, 26}, .visible = false},
              {.kind = ControlKind::Label,
               .name = "标签1",
               .rect = {928, 136, 80, 24},
               .visible = false,
               .text_utf8 = "标签"},
              {.kind = ControlKind::Hyperlink,
               .name = Name(names::kGameLink),
               .rect = {512, 408, 80, 24},
               .visible = false,
               .text_color = kLinkNormal},
              {.kind = ControlKind::Browser,
               .name = Name(names::kBrowser),
               .rect = {0, 0, 1180, 820},
               .tab_stop = true},
          },
  };
  return game;
}

// The label's second paragraph is too long for 328 pixels at height 12 and wraps after its comma,
// as LabelLinesTest expects, so text, width and font height belong together. The buttons run 24 to
// 104, 124 to 224 and 248 to 348 in a window 368 wide. drag_by_client_area keeps its false
// default, which the drag rule test relies on.
const WindowTemplate& CloseChoice() {
  static const WindowTemplate close_choice{
      .kind = WindowKind::CloseChoice,
      .size = {368, 135},
      .frame = Frame::ToolWindow,
      .caption_utf8 = "关闭",
      .taskbar_button = false,
      .controls =
          {
              {.kind = ControlKind::Label,
               .name = "标签1",
               .rect = {16, 16, 328, 48},
               .text_utf8 = "亲,您是要最小化到右下边托盘还是退出游戏\r\n"
                            "最小化到托盘后可以通过双击或者右键右下方图标打开程序,方便使用",
               .font = {.family_utf8 = "宋体", .height = 12},
               .text_color = Color{0, 0, 0, false},
               .word_wrap = true},
              {.kind = ControlKind::PushButton,
               .name = Name(names::kChoiceCancel),
               .rect = {24, 70, 80, 30},
               .tab_stop = true,
               .text_utf8 = "取消"},
              {.kind = ControlKind::PushButton,
               .name = Name(names::kChoiceExit),
               .rect = {124, 70, 100, 30},
               .tab_stop = true,
               .text_utf8 = "退出程序"},
              {.kind = ControlKind::PushButton,
               .name = Name(names::kChoiceToTray),
               .rect = {248, 70, 100, 30},
               .tab_stop = true,
               .text_utf8 = "最小化到托盘"},
          },
  };
  return close_choice;
}

// The progress picture is the only control and spans 63 to 323 of the 380 pixel width, stretched
// to its 260 by 10 box and animated over the background image.
const WindowTemplate& Splash() {
  static const WindowTemplate splash{
      .kind = WindowKind::Splash,
      .size = {380, 250},
      .frame = Frame::None,
      .background_image = ImageId::SplashBackground,
      .controls =
          {
              {.kind = ControlKind::PictureBox,
               .name = "图片框1",
               .rect = {63, 145, 260, 10},
               .picture = ImageId::SplashProgress,
               .stretch = true,
               .animate = true},
          },
  };
  return splash;
}

}  // namespace

// The reference stays valid until the program exits, since it names a static; the first use of a
// kind builds its template.
const WindowTemplate& TemplateFor(WindowKind kind) {
  switch (kind) {
    case WindowKind::Lobby: return Lobby();
    case WindowKind::Game: return Game();
    case WindowKind::CloseChoice: return CloseChoice();
    case WindowKind::Splash: return Splash();
  }
  // A value outside the four kinds falls back to the lobby, so a caller still gets a real
  // template.
  return Lobby();
}

}  // namespace gamebox::ui
