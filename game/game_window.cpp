#include "game/game_window.h"

#include "game/page_commands.h"
#include "platform/diagnostics.h"
#include "portal/lobby_address.h"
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

GameWindow::GameWindow(const portal::SiteValues& site, ui::Windows& windows, platform::Services& services)
    : site_(site), windows_(windows), services_(services) {}

void GameWindow::Bind() {
  ui::WindowHandlers h;
  h.created = [this] { OnGameCreated(); };
  h.size_changed = [this] { OnGameSizeChanged(); };
  h.shown = [this] { OnGameShown(); };
  h.hidden = [this] { OnGameHidden(); };
  h.close_requested = [this](ui::CloseReason reason) { return OnGameCloseRequested(reason); };
  h.destroying = [this] { OnGameDestroying(); };
  h.browser_title_changed = [this] { OnGameTitleChanged(); };
  h.hotkey_feedback = [this](int id, int arg) { OnHotkeyPressed(id, arg); };
  h.browser_navigating = [this] { return OnGameNavigating(); };
  h.browser_new_window = [this] { return OnGameNewWindow(); };
  h.browser_process_ended = [this] { return OnGamePageProcessEnded(); };
  h.process_ending = [this] { OnProgramEnding(); };
  h.browser_full_screen = [this](bool enter) { return OnGamePageFullScreen(enter); };
  windows_.SetHandlers(kGame, std::move(h));
}

void GameWindow::HandOff(std::string address) {
  game_address_ = std::move(address);
  windows_.Load(kGame, false);
}

// ---- Lifecycle ----

void GameWindow::OnGameCreated() {
  app_mode_ = 1;
  hide_hint_shown_ = false;
  windows_.SetIcon(kGame, ui::ProgramIconBytes());
  windows_.SetBrowserAddress(kGame, game_address_);
  windows_.SetCaption(kGame, site_.box_title + text::Texts().creation_hint);
  RegisterGameHotkeys();
  FitBrowserToWindow();
  windows_.SetVisible(kLobby, false);
  boss_hidden_ = false;
  BindMasterMute();
}

void GameWindow::FitBrowserToWindow() {
  const ui::Rect outer = windows_.GetRect(kGame);
  // The core clamps a negative height (a minimised window) to 0.
  windows_.SetControlSize(kGame, ui::names::kBrowser, ui::Size{outer.width, outer.height - kBrowserHeightAllowance});
}

void GameWindow::OnGameSizeChanged() { FitBrowserToWindow(); }

void GameWindow::OnGameShown() {
  // The questions the hide took off the screen come back with the window.
  windows_.ShowMessageBoxes(true);
  UnmuteAfterHide();
}

// Whatever hid the window (the boss key, "hiddon"), an open question of the game must
// not stay on the desktop. The boxes have no owner: the system does not hide them.
void GameWindow::OnGameHidden() { windows_.ShowMessageBoxes(false); }

ui::Reply GameWindow::OnGameCloseRequested(ui::CloseReason /*reason*/) {
  // A log-off or shut-down asks the same question; refusing it refuses them.
  if (windows_.Confirm(text::Texts().confirm_close_game)) return std::nullopt;
  return false;
}

void GameWindow::OnGameDestroying() {
  app_mode_ = 0;
  ReleaseGameHotkeys();
  windows_.SetVisible(kLobby, true);
  // A question still waiting under a hidden window must not stay off the screen.
  windows_.ShowMessageBoxes(true);
  // A system left silent by a hide of ours would stay silent after the game; a mute
  // the player had set stays. The mixer belongs to this window.
  UnmuteAfterHide();
  mute_.reset();
}

void GameWindow::OnProgramEnding() {
  // The program's end destroys no window: the same as the window's end, for the sound.
  UnmuteAfterHide();
  mute_.reset();
}

void GameWindow::OnGameTitleChanged() {
  windows_.SetCaption(kGame, windows_.BrowserTitle(kGame) + text::Texts().title_hint);
}

void GameWindow::ReloadGame() {
  // The question runs its own loop, in which F5 (or "refresh") arrives again: one
  // question is enough.
  if (reload_question_open_) return;
  reload_question_open_ = true;
  const bool reload = windows_.Confirm(text::Texts().confirm_reload_game);
  reload_question_open_ = false;
  // The address is read after the question: a hand-off during it counts.
  if (reload) windows_.SetBrowserAddress(kGame, game_address_);
}

ui::PageProcessEndCourse GameWindow::OnGamePageProcessEnded() {
  // The game loads again by itself, without the question: there is nothing left to lose.
  // The newest hand-off address, as F5 would load it; past the limit, the window's own
  // page offers it.
  if (!page_reloads_.Allow(portal::PortalSeconds(services_.clock.Now())))
    return {.reloaded = false, .offered = game_address_};
  windows_.SetBrowserAddress(kGame, game_address_);
  return {.reloaded = true, .offered = {}};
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
  if (!mute_) platform::Diagnose("the master mute is unavailable (no output device or mute control); sound stays on");
}

void GameWindow::SetMasterMute(bool on) {
  if (mute_) mute_->SetMute(on);
}

void GameWindow::MuteForHide() {
  if (!mute_) return;
  // A second hide finds our own mute on: it stays ours. An output that cannot be
  // read counts as sounding.
  if (!muted_by_hide_) muted_by_hide_ = !mute_->IsMuted().value_or(false);
  SetMasterMute(true);
}

void GameWindow::UnmuteAfterHide() {
  if (!mute_ || !muted_by_hide_) return;
  muted_by_hide_ = false;
  SetMasterMute(false);
}

// ---- Hotkeys, full screen, boss key ----

void GameWindow::RegisterGameHotkeys() {
  // Registered in this order: the identifiers are issued in sequence.
  const int f5 = windows_.RegisterHotkey(kGame, ui::kModifierNone, kVirtualKeyF5);
  const int f11 = windows_.RegisterHotkey(kGame, ui::kModifierNone, kVirtualKeyF11);
  const int ctrl_f11 = windows_.RegisterHotkey(kGame, ui::kModifierControl, kVirtualKeyF11);
  const int esc = windows_.RegisterHotkey(kGame, ui::kModifierNone, kVirtualKeyEsc);
  hotkeys_ = {{{f11, &GameWindow::ToggleFullScreen},
               {f5, &GameWindow::ReloadGame},
               {esc, &GameWindow::ToggleFullScreen},
               {ctrl_f11, &GameWindow::ToggleBossKey}}};
}

void GameWindow::ReleaseGameHotkeys() {
  for (const HotkeyAction& hotkey : hotkeys_) windows_.ReleaseHotkey(kGame, hotkey.id);
}

void GameWindow::OnHotkeyPressed(int id, int /*unused*/) {
  // Every entry is compared, by index: an action's question runs a nested loop in
  // which a new window may register new identifiers, and the later entries are
  // compared with those. A press never carries 0, the id of a failed registration.
  for (std::size_t i = 0; i < hotkeys_.size(); ++i) {  // NOLINT(modernize-loop-convert): see above
    if (hotkeys_[i].id == id) (this->*hotkeys_[i].action)();
  }
}

// A page's own full screen is the window's: F11, Esc and "full" leave it as they leave
// any, and the page's exitFullscreen() leaves only the full screen it asked for.
bool GameWindow::OnGamePageFullScreen(bool enter) {
  if (enter && !full_screen_on_) {
    ToggleFullScreen();
    full_screen_by_page_ = true;
  } else if (!enter && full_screen_on_ && full_screen_by_page_) {
    ToggleFullScreen();
  }
  return true;
}

void GameWindow::ToggleFullScreen() {
  full_screen_on_ = !full_screen_on_;
  full_screen_by_page_ = false;
  if (full_screen_on_) {
    saved_geometry_ = windows_.GetRect(kGame);
    windows_.SetBorderStyle(kGame, ui::kBorderNone);
    const ui::Size screen = windows_.ScreenSize();
    windows_.Move(kGame, ui::Rect{0, 0, screen.width, screen.height});
    // The move fitted the browser 30 pixels short; full screen has no caption.
    const ui::Rect outer = windows_.GetRect(kGame);
    windows_.SetControlSize(kGame, ui::names::kBrowser, ui::Size{outer.width, outer.height});
  } else {
    // The page's element leaves its full screen with the window.
    windows_.EndBrowserFullScreen(kGame);
    windows_.SetBorderStyle(kGame, ui::kBorderSizing);
    // The move raises size changed, which fits the browser again. A place saved on
    // another screen (or by an earlier window) is brought back inside the work area.
    windows_.Move(kGame, windows_.InsideWorkArea(kGame, saved_geometry_));
  }
}

void GameWindow::ToggleBossKey() {
  const ui::NativeHandle h = FindGameWindowByCaption();
  if (!boss_hidden_) {
    windows_.ShowWindow(h, ui::ShowCommand::Hide);
    boss_hidden_ = true;
    MuteForHide();
  } else {
    // The show raises OnGameShown, which unmutes already; this covers a show that
    // raised nothing (the window was visible, or another one took the show).
    windows_.ShowWindow(h, ui::ShowCommand::ShowNormal);
    boss_hidden_ = false;
    UnmuteAfterHide();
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
    if (!hide_hint_shown_) {
      windows_.Notice(text::Texts().notice_hide_hint);
      hide_hint_shown_ = true;
    }
    windows_.ShowWindow(h, ui::ShowCommand::Hide);
    boss_hidden_ = true;
    MuteForHide();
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
