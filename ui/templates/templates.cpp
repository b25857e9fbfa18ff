// The four windows' templates.
#include "ui/templates/template.h"

namespace gamebox::ui {
namespace {

ControlTemplate PictureBox(std::string name, Rect rect, Color background, ImageId picture = ImageId::None) {
  ControlTemplate c;
  c.kind = ControlKind::PictureBox;
  c.name = std::move(name);
  c.rect = rect;
  c.background = background;
  c.picture = picture;
  return c;
}

ControlTemplate PictureButton(std::string name, Rect rect, ImageId normal, ImageId hover, ImageId pressed) {
  ControlTemplate c;
  c.kind = ControlKind::PictureButton;
  c.name = std::move(name);
  c.rect = rect;
  c.picture = normal;
  c.hover = hover;
  c.pressed = pressed;
  return c;
}

ControlTemplate Hyperlink(std::string name, Rect rect, bool visible, Color background, std::string parent = {}) {
  ControlTemplate c;
  c.kind = ControlKind::Hyperlink;
  c.name = std::move(name);
  c.parent = std::move(parent);
  c.rect = rect;
  c.visible = visible;
  c.background = background;
  c.text_color = kLinkNormal;
  return c;
}

ControlTemplate Browser(Rect rect) {
  ControlTemplate c;
  c.kind = ControlKind::Browser;
  c.name = "超文本浏览框1";
  c.rect = rect;
  c.tab_stop = true;
  return c;
}

ControlTemplate PushButton(std::string name, Rect rect, std::string caption) {
  ControlTemplate c;
  c.kind = ControlKind::PushButton;
  c.name = std::move(name);
  c.rect = rect;
  c.tab_stop = true;
  c.text_utf8 = std::move(caption);
  return c;
}

WindowTemplate Lobby() {
  WindowTemplate w;
  w.kind = WindowKind::Lobby;
  w.size = {811, 604};
  w.frame = Frame::None;
  w.drag_by_client_area = true;
  w.controls = {
      PictureBox("图片框4", {0, 0, 159, 2}, Color{90, 185, 230}),
      PictureButton("关闭按钮", {775, 0, 30, 19}, ImageId::CloseNormal, ImageId::CloseHover, ImageId::ClosePressed),
      PictureButton("最小化按钮", {737, 0, 38, 19}, ImageId::MinimiseNormal, ImageId::MinimiseHover,
                    ImageId::MinimisePressed),
      PictureBox("图片框3", {574, 0, 237, 60}, kSystemColor, ImageId::LobbyCorner),
      Hyperlink("超级链接框1", {360, 488, 80, 24}, false, kSystemColor),
      PictureButton("刷新按钮", {714, 584, 89, 20}, ImageId::Refresh, ImageId::None, ImageId::None),
      PictureBox("图片框1", {153, 0, 811, 19}, kSystemColor, ImageId::LobbyStrip),
      PictureBox("图片框2", {0, 583, 811, 24}, Color{83, 183, 229}),
      Hyperlink("超级链接框2", {48, 1, 184, 20}, true, Color{88, 183, 229}, "图片框2"),
      Browser({-1, -1, 831, 605}),
  };
  w.menus = {MenuTemplate{"托盘菜单", {"显示程序窗口", "访问官方网站", "退出游戏盒子"}}};
  return w;
}

WindowTemplate Game() {
  WindowTemplate w;
  w.kind = WindowKind::Game;
  w.size = {1180, 820};
  w.frame = Frame::Sizing;
  w.drag_by_client_area = true;
  ControlTemplate volume;
  volume.kind = ControlKind::Volume;
  volume.name = "系统音量1";
  volume.rect = {768, 352, 26, 26};
  volume.visible = false;
  ControlTemplate label;
  label.kind = ControlKind::Label;
  label.name = "标签1";
  label.rect = {928, 136, 80, 24};
  label.visible = false;
  label.text_utf8 = "标签";
  w.controls = {volume, label, Hyperlink("超级链接框1", {512, 408, 80, 24}, false, kSystemColor),
                Browser({0, 0, 1180, 820})};
  return w;
}

WindowTemplate CloseChoice() {
  WindowTemplate w;
  w.kind = WindowKind::CloseChoice;
  w.size = {368, 135};
  w.frame = Frame::ToolWindow;
  w.caption_utf8 = "关闭";
  w.taskbar_button = false;
  ControlTemplate label;
  label.kind = ControlKind::Label;
  label.name = "标签1";
  label.rect = {16, 16, 328, 48};
  label.text_utf8 =
      "亲,您是要最小化到右下边托盘还是退出游戏\r\n最小化到托盘后可以通过双击或者右键右下方图标打开程序,方便使用";
  label.font = Font{"宋体", 12};
  label.text_color = Color{0, 0, 0, false};
  label.word_wrap = true;
  w.controls = {label, PushButton("取消当前选择操作", {24, 70, 80, 30}, "取消"),
                PushButton("退出程序", {124, 70, 100, 30}, "退出程序"),
                PushButton("最小化到托盘", {248, 70, 100, 30}, "最小化到托盘")};
  return w;
}

WindowTemplate Splash() {
  WindowTemplate w;
  w.kind = WindowKind::Splash;
  w.size = {380, 250};
  w.frame = Frame::None;
  w.background_image = ImageId::SplashBackground;
  ControlTemplate progress = PictureBox("图片框1", {63, 145, 260, 10}, kSystemColor, ImageId::SplashProgress);
  progress.stretch = true;
  progress.animate = true;
  w.controls = {progress};
  return w;
}

}  // namespace

const WindowTemplate& TemplateFor(WindowKind kind) {
  static const WindowTemplate lobby = Lobby();
  static const WindowTemplate game = Game();
  static const WindowTemplate close_choice = CloseChoice();
  static const WindowTemplate splash = Splash();
  switch (kind) {
    case WindowKind::Lobby: return lobby;
    case WindowKind::Game: return game;
    case WindowKind::CloseChoice: return close_choice;
    case WindowKind::Splash: return splash;
  }
  return lobby;
}

}  // namespace gamebox::ui
