#include "game/game_window.h"

#include "game/page_commands.h"
#include "text/system_texts.h"
#include "ui/resources/resources.h"
#include "ui/templates/names.h"

namespace gamebox::game {

namespace {
constexpr ui::WindowKind kGame = ui::WindowKind::Game;
constexpr ui::WindowKind kLobby = ui::WindowKind::Lobby;
// The browser is this much lower than the outer window (caption and frame).
constexpr int kBrowserHeightAllowance = 30;
}  // namespace

GameWindow::GameWindow(GameValues& values, const portal::SiteValues& site, ui::Windows& windows,
                       platform::Services& services)
    : values_(values), site_(site), windows_(windows), services_(services) {}

void GameWindow::Bind() {
  ui::WindowHandlers h;
  h.created = [this] { OnGameCreated(); };
  h.size_changed = [this] { OnGameSizeChanged(); };
  h.shown = [this] { OnGameShown(); };
  h.close_requested = [this](ui::CloseReason reason) { return OnGameCloseRequested(reason); };
  h.destroying = [this] { OnGameDestroying(); };
  h.browser_title_changed = [this] { OnGameTitleChanged(); };
  h.hotkey_feedback = [this](int id, int arg) { OnHotkeyPressed(id, arg); };
  h.browser_navigating = [this] { return OnGameNavigating(); };
  h.browser_new_window = [this] { return OnGameNewWindow(); };
  windows_.SetHandlers(kGame, std::move(h));
}

// ---- Lifecycle ----

void GameWindow::OnGameCreated() {
  values_.app_mode = 1;
  values_.hide_hint_shown = false;
  windows_.SetIcon(kGame, ui::ProgramIconBytes());
  windows_.SetBrowserAddress(kGame, values_.game_address);
  windows_.SetCaption(kGame, site_.box_title + text::Texts().creation_hint);
  RegisterGameHotkeys();
  FitBrowserToWindow();
  windows_.SetVisible(kLobby, false);
  values_.boss_hidden = false;
  BindMasterMute();
}

void GameWindow::FitBrowserToWindow() {
  const ui::Rect outer = windows_.GetRect(kGame);
  // The core clamps a negative height (a minimised window) to 0.
  windows_.SetControlSize(kGame, ui::names::kBrowser,
                          ui::Size{outer.width, outer.height - kBrowserHeightAllowance});
}

void GameWindow::OnGameSizeChanged() { FitBrowserToWindow(); }

void GameWindow::OnGameShown() { SetMasterMute(false); }

ui::Reply GameWindow::OnGameCloseRequested(ui::CloseReason /*reason*/) {
  // A log-off or shut-down asks the same question; refusing it refuses them.
  if (windows_.Confirm(text::Texts().confirm_close_game)) return std::nullopt;
  return false;
}

void GameWindow::OnGameDestroying() {
  values_.app_mode = 0;
  ReleaseGameHotkeys();
  windows_.SetVisible(kLobby, true);
  // The mixer belongs to this window; the mute state stays as it is.
  mute_.reset();
}

void GameWindow::OnGameTitleChanged() {
  windows_.SetCaption(kGame, windows_.BrowserTitle(kGame) + text::Texts().title_hint);
}

void GameWindow::ReloadGame() {
  // The address is read after the question: a hand-off during it counts.
  if (windows_.Confirm(text::Texts().confirm_reload_game))
    windows_.SetBrowserAddress(kGame, values_.game_address);
}

ui::NativeHandle GameWindow::FindGameWindowByCaption() {
  // A loaded game window always has a caption; an empty one means there is no
  // window, and must not find some other untitled one.
  const std::string caption = windows_.Caption(kGame);
  if (caption.empty()) return 0;
  return windows_.FindWindowByCaption(caption);
}

void GameWindow::BindMasterMute() {
  mute_.reset();
  mute_ = services_.mixer.BindMasterMute();
}

void GameWindow::SetMasterMute(bool on) {
  if (mute_) mute_->SetMute(on);
}

// ---- Hotkeys, full screen, boss key ----

void GameWindow::RegisterGameHotkeys() {
  values_.hotkey_id_f5 = windows_.RegisterHotkey(kGame, ui::kModifierNone, kVirtualKeyF5);
  values_.hotkey_id_f11 = windows_.RegisterHotkey(kGame, ui::kModifierNone, kVirtualKeyF11);
  values_.hotkey_id_ctrl_f11 = windows_.RegisterHotkey(kGame, ui::kModifierControl, kVirtualKeyF11);
  values_.hotkey_id_esc = windows_.RegisterHotkey(kGame, ui::kModifierNone, kVirtualKeyEsc);
}

void GameWindow::ReleaseGameHotkeys() {
  windows_.ReleaseHotkey(kGame, values_.hotkey_id_f5);
  windows_.ReleaseHotkey(kGame, values_.hotkey_id_f11);
  windows_.ReleaseHotkey(kGame, values_.hotkey_id_ctrl_f11);
  windows_.ReleaseHotkey(kGame, values_.hotkey_id_esc);
}

void GameWindow::OnHotkeyPressed(int id, int /*unused*/) {
  if (id == values_.hotkey_id_f11) ToggleFullScreen();
  if (id == values_.hotkey_id_f5) ReloadGame();
  if (id == values_.hotkey_id_esc) ToggleFullScreen();
  if (id == values_.hotkey_id_ctrl_f11) ToggleBossKey();
}

void GameWindow::ToggleFullScreen() {
  values_.full_screen_on = !values_.full_screen_on;
  if (values_.full_screen_on) {
    values_.saved_geometry = windows_.GetRect(kGame);
    windows_.SetBorderStyle(kGame, ui::kBorderNone);
    const ui::Size screen = windows_.ScreenSize();
    windows_.Move(kGame, ui::Rect{0, 0, screen.width, screen.height});
    // The move fitted the browser 30 pixels short; full screen has no caption.
    const ui::Rect outer = windows_.GetRect(kGame);
    windows_.SetControlSize(kGame, ui::names::kBrowser, ui::Size{outer.width, outer.height});
  } else {
    windows_.SetBorderStyle(kGame, ui::kBorderSizing);
    // The move raises size changed, which fits the browser again. A place saved on
    // another screen (or by an earlier window) is brought back inside the work area.
    windows_.Move(kGame, windows_.InsideWorkArea(kGame, values_.saved_geometry));
  }
}

void GameWindow::ToggleBossKey() {
  const ui::NativeHandle h = FindGameWindowByCaption();
  if (!values_.boss_hidden) {
    windows_.ShowWindow(h, ui::ShowCommand::Hide);
    values_.boss_hidden = true;
    SetMasterMute(true);
  } else {
    windows_.ShowWindow(h, ui::ShowCommand::ShowNormal);
    values_.boss_hidden = false;
    SetMasterMute(false);
  }
}

// ---- Page commands and new-window links ----

ui::Reply GameWindow::OnGameNavigating() {
  // Looked up for every navigation, before the target is examined.
  const ui::NativeHandle h = FindGameWindowByCaption();
  const std::string command = DecodePageCommand(windows_.BrowserAddress(kGame));
  if (command == "no") return std::nullopt;
  if (command == "hiddon") {
    // The hint is shown while the window is still visible, once per window.
    if (!values_.hide_hint_shown) {
      windows_.Notice(text::Texts().notice_hide_hint);
      values_.hide_hint_shown = true;
    }
    windows_.ShowWindow(h, ui::ShowCommand::Hide);
    values_.boss_hidden = true;
    SetMasterMute(true);
    return false;
  }
  if (command == "full") {
    ToggleFullScreen();
  } else if (command == "refresh") {
    ReloadGame();
  }
  // "max", "min" and "exit" only cancel the pseudo-navigation.
  return false;
}

ui::Reply GameWindow::OnGameNewWindow() {
  if (IsOpenableLink(windows_.BrowserStatusText(kGame))) {
    const std::string address = windows_.BrowserStatusText(kGame);
    windows_.SetLinkAddress(kGame, ui::names::kGameLink, address);
    windows_.OpenInDefaultBrowser(windows_.LinkAddress(kGame, ui::names::kGameLink));
  }
  // The embedded browser never opens a window of its own.
  return false;
}

}  // namespace gamebox::game
