// The game window: one game page with its hotkeys, full screen, boss key, page
// commands and pop-up links. Its handlers are bound to the GameWindow by Bind().
#pragma once

#include <memory>
#include <string>

#include "platform/mixer.h"
#include "platform/services.h"
#include "portal/site_identity.h"
#include "ui/windows/windows.h"

namespace gamebox::game {

// Program-wide values of the game window; they outlive any one GameWindow.
struct GameValues {
  int app_mode = 0;            // 1 exactly while a GameWindow exists
  std::string game_address;    // written by the lobby's hand-off
  bool hide_hint_shown = false;
  bool boss_hidden = false;
  bool full_screen_on = false;
  ui::Rect saved_geometry;
  int hotkey_id_f5 = 0, hotkey_id_f11 = 0, hotkey_id_ctrl_f11 = 0, hotkey_id_esc = 0;
};

inline constexpr int kVirtualKeyF5 = 116;
inline constexpr int kVirtualKeyF11 = 122;
inline constexpr int kVirtualKeyEsc = 27;

class GameWindow {
 public:
  GameWindow(GameValues& values, const portal::SiteValues& site, ui::Windows& windows,
             platform::Services& services);

  // Binds the handlers below to WindowKind::Game.
  void Bind();

  void OnGameCreated();
  void OnGameSizeChanged();
  void OnGameShown();
  ui::Reply OnGameCloseRequested(ui::CloseReason reason);
  void OnGameDestroying();
  void OnGameTitleChanged();
  void OnHotkeyPressed(int id, int unused);
  ui::Reply OnGameNavigating();
  ui::Reply OnGameNewWindow();

  void FitBrowserToWindow();
  void ReloadGame();
  ui::NativeHandle FindGameWindowByCaption();
  void BindMasterMute();
  void SetMasterMute(bool on);
  void RegisterGameHotkeys();
  void ReleaseGameHotkeys();
  void ToggleFullScreen();
  void ToggleBossKey();

 private:
  GameValues& values_;
  const portal::SiteValues& site_;
  ui::Windows& windows_;
  platform::Services& services_;
  std::unique_ptr<platform::MuteBinding> mute_;  // 系统音量1, bound per window
};

}  // namespace gamebox::game
