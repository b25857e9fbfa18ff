// The game window: one game page with its hotkeys, full screen, boss key, page
// commands and pop-up links. Its handlers are bound to the GameWindow by Bind().
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/mixer.h"
#include "platform/services.h"
#include "portal/site_identity.h"
#include "ui/windows/window_rules.h"

namespace gamebox::game {

inline constexpr int kVirtualKeyF5 = 116;
inline constexpr int kVirtualKeyF11 = 122;
inline constexpr int kVirtualKeyEsc = 27;

// One object for the whole run: at most one game window exists at a time, and what
// one window leaves behind (full screen and its saved place, the boss key's state,
// the newest hand-off address) is what the next one starts from.
class GameWindow {
 public:
  GameWindow(const portal::SiteValues& site, ui::Windows& windows, platform::Services& services);

  // Binds the window's handlers to WindowKind::Game.
  void Bind();

  // The lobby's hand-off: keeps the picked game's address, which a new window and
  // every reload load, and loads the window. An open window is restored or activated
  // instead of a second one, and keeps its page.
  void HandOff(std::string address);

  // True exactly while a game window exists.
  bool GameOpen() const { return app_mode_ == 1; }
  // Hidden by the boss key or the page's "hiddon"; a window shown by other means
  // (the tray) still counts as hidden until the next boss key.
  bool IsBossHidden() const { return boss_hidden_; }
  bool IsFullScreen() const { return full_screen_on_; }
  // The full screen is the page's own (its requestFullscreen()), which its exitFullscreen() ends.
  bool IsFullScreenForPage() const { return full_screen_by_page_; }

 private:
  friend class GameWindowPeer;  // the tests reach what no event can

  using Action = void (GameWindow::*)();
  // A registered hotkey and what its press does; id 0: the registration failed.
  struct HotkeyAction {
    int id = 0;
    Action action = nullptr;
  };

  void OnGameCreated();
  void OnGameSizeChanged();
  void OnGameShown();
  void OnGameHidden();
  ui::Reply OnGameCloseRequested(ui::CloseReason reason);
  void OnGameDestroying();
  void OnProgramEnding();
  void OnGameTitleChanged();
  void OnHotkeyPressed(int id, int unused);
  ui::Reply OnGameNavigating();
  ui::Reply OnGameNewWindow();
  ui::PageProcessEndCourse OnGamePageProcessEnded();
  bool OnGamePageFullScreen(bool enter);

  void FitBrowserToWindow();
  void ReloadGame();
  ui::NativeHandle FindGameWindowByCaption();
  void BindMasterMute();
  void SetMasterMute(bool on);
  // A hide mutes, remembering whether the player had muted already; a show, the
  // window's end and the program's end give the sound back only when that hide took it away.
  void MuteForHide();
  void UnmuteAfterHide();
  void RegisterGameHotkeys();
  void ReleaseGameHotkeys();
  void ToggleFullScreen();
  void ToggleBossKey();

  const portal::SiteValues& site_;
  ui::Windows& windows_;
  platform::Services& services_;

  // Program-wide: these outlive any one window.
  int app_mode_ = 0;  // 1 exactly while a window exists
  std::string game_address_;
  bool boss_hidden_ = false;  // reset by every new window
  bool full_screen_on_ = false;
  ui::Rect saved_geometry_;           // the place before full screen
  bool full_screen_by_page_ = false;  // the page's request put the window in full screen
  bool muted_by_hide_ = false;        // the output is muted because a hide of ours muted it
  ui::AutoReloadLimit page_reloads_;  // after the page process ended
  // Per window.
  bool hide_hint_shown_ = false;
  bool reload_question_open_ = false;  // a further F5 meanwhile asks nothing
  // Compared with a press in this order: F11, F5, Esc, Ctrl+F11.
  std::array<HotkeyAction, 4> hotkeys_{};
  std::unique_ptr<platform::MuteBinding> mute_;  // 系统音量1, bound per window
};

}  // namespace gamebox::game
