// The program's spine: start-up, the lobby window, the game hand-off, the splash,
// the tray icon with its menu, and the close choice.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "game/game_window.h"
#include "platform/services.h"
#include "portal/lobby_address.h"
#include "portal/site_identity.h"
#include "ui/windows/window_rules.h"

namespace gamebox::lobby {

inline constexpr int kTrayIconId = 100;
inline constexpr std::size_t kTrayTipBytes = 62;

// The steps of a start that need no window, taken before the toolkit starts: the site
// is claimed for this user and, when the claim holds, the site lookup is sent on a
// worker thread, so that its round trip runs while the libraries, the toolkit and the
// lobby are made. Its answer is waited for where start-up needs the site name.
class StartAhead {
 public:
  explicit StartAhead(platform::Services& services)
      : StartAhead(services.process, services.instance, services.http, services.settings) {}
  // The same with only the services it needs: the others may come later (with the toolkit).
  StartAhead(platform::ProcessInfo& process, platform::SingleInstance& instance, platform::HttpClient& http,
             const platform::Settings& settings);
  // False when the site's program runs already: it has been asked to show its window,
  // and no lookup was sent.
  bool claimed() const { return claim_ != nullptr; }

 private:
  friend class Launcher;
  // A later start's request, answered by the launcher once it runs.
  std::shared_ptr<std::function<void()>> show_requested_ = std::make_shared<std::function<void()>>();
  std::unique_ptr<platform::InstanceClaim> claim_;
  portal::SiteLookup lookup_;
};

class Launcher {
 public:
  Launcher(ui::Windows& windows, platform::Services& services);

  // Takes the claim and the lookup of `ahead` (made with the same services), binds every
  // window's handlers, loads the lobby (which runs the whole start-up) and runs the
  // message loop until the program ends. When the site's program runs already, returns
  // at once, before any window. Returns the process's exit code.
  int StartProgram(StartAhead ahead);
  // The same with the claim and the lookup taken here, first.
  int StartProgram() { return StartProgram(StartAhead(services_)); }

  // Program-wide values, for the tests to read.
  const portal::PortalValues& portal() const { return portal_; }
  const game::GameWindow& game_window() const { return game_window_; }
  std::int32_t last_refresh_time() const { return last_refresh_time_; }

 private:
  void BindHandlers();

  // LobbyWindow
  void OnLobbyCreated();
  ui::Reply OnLobbyNavigating();
  ui::PageProcessEndCourse OnLobbyPageProcessEnded();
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
  std::shared_ptr<std::function<void()>> show_requested_;
  portal::SiteLookup site_lookup_;  // sent ahead, read by start-up
  bool started_ = false;            // start-up has run to its end
};

}  // namespace gamebox::lobby
