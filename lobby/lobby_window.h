// The program's spine: start-up, the lobby window, the game hand-off, the splash,
// the tray icon with its menu, and the close choice.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/game_window.h"
#include "platform/services.h"
#include "portal/lobby_address.h"
#include "portal/site_identity.h"
#include "ui/windows/windows.h"

namespace gamebox::lobby {

inline constexpr int kTrayIconId = 100;
inline constexpr std::size_t kTrayTipBytes = 62;

class Launcher {
 public:
  Launcher(ui::Windows& windows, platform::Services& services);

  // Claims the site for this user, binds every window's handlers, loads the lobby
  // (which runs the whole start-up) and runs the message loop until the program ends.
  // When the site's program runs already, asks it to show its window and returns at
  // once, before any lookup or window. Returns the process's exit code.
  int StartProgram();

  // Program-wide values, for the tests to read.
  const portal::PortalValues& portal() const { return portal_; }
  const game::GameWindow& game_window() const { return game_window_; }
  std::int32_t last_refresh_time() const { return last_refresh_time_; }

 private:
  void BindHandlers();

  // LobbyWindow
  void OnLobbyCreated();
  ui::Reply OnLobbyNavigating();
  bool OnLobbyPageProcessEnded();
  void OnLobbyMinimise();
  void OnLobbyRefresh();
  void OpenOfficialSite();
  void OnLobbyClose();
  // The lobby's own close request (Esc, Alt+F4, the window manager): the close
  // choice, and the lobby stays.
  ui::Reply OnLobbyCloseRequested(ui::CloseReason reason);
  // SplashWindow
  void OnSplashCreated();
  // Tray
  void AddTrayIcon();
  void RemoveTrayIcon();
  void OnTrayEvent(unsigned mouse_message);
  void ShowActiveWindow();
  void OnTrayMenuShow();
  void OnTrayMenuSite();
  void OnTrayMenuExit();
  void ExitProgram();
  // CloseChoiceWindow
  void OnChoiceCancel();
  void OnChoiceToTray();
  void OnChoiceExit();

  ui::Windows& windows_;
  platform::Services& services_;
  portal::SiteValues site_;
  portal::PortalValues portal_;
  game::GameWindow game_window_;
  std::int32_t last_refresh_time_ = 0;
  ui::AutoReloadLimit lobby_reloads_;  // after the page process ended
  bool has_tray_icon_ = false;
  // One program per site: held from the first step until the launcher goes or the
  // program exits.
  std::unique_ptr<platform::InstanceClaim> instance_claim_;
  bool started_ = false;  // start-up has run to its end
};

}  // namespace gamebox::lobby
