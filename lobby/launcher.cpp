#include "lobby/launcher.h"

#include "desktop/first_run.h"
#include "platform/diagnostics.h"
#include "text/bytes.h"
#include "text/system_texts.h"
#include "ui/resources/resources.h"
#include "ui/templates/names.h"

namespace gamebox::lobby {

namespace names = ui::names;
using ui::WindowKind;

namespace {
// The marker of a lobby address that picks a game.
constexpr std::string_view kHandOffMarker = "go.asp";
// An accepted reload locks the refresh button for this many whole seconds.
constexpr double kRefreshLockSeconds = 10;
}  // namespace

StartAhead::StartAhead(platform::ProcessInfo& process, platform::SingleInstance& instance, platform::HttpClient& http,
                       const platform::Settings& settings) {
  // From the file name alone, as the lookup will name it: a second start for this site
  // brings the running program's window back, as the tray's double-click does, and ends.
  const std::string site_key =
      portal::SiteKeyFromExeName(portal::ExeNameFromPath(process.ExecutablePath(), process.PathSeparator()));
  claim_ = instance.ClaimOrSignal(site_key, [show = show_requested_] {
    if (*show) (*show)();
  });
  if (claim_) lookup_ = portal::StartSiteLookup(process, http, settings);
}

Launcher::Launcher(ui::Windows& windows, platform::Services& services)
    : windows_(windows), services_(services), game_window_(site_, windows, services) {}

int Launcher::StartProgram(StartAhead ahead) {
  if (!ahead.claimed()) return 0;
  instance_claim_ = std::move(ahead.claim_);
  site_lookup_ = std::move(ahead.lookup_);
  show_requested_ = std::move(ahead.show_requested_);
  // A start while this one still starts up is answered by the start-up itself.
  *show_requested_ = [this] {
    if (started_) ShowActiveWindow();
  };
  BindHandlers();
  windows_.Load(WindowKind::Lobby, false);
  windows_.RunMessageLoop();
  return 0;
}

void Launcher::BindHandlers() {
  ui::WindowHandlers lobby;
  lobby.created = [this] { OnLobbyCreated(); };
  lobby.clicks.emplace(names::kLobbyMinimiseButton, [this] { OnLobbyMinimise(); });
  lobby.clicks.emplace(names::kLobbyRefreshButton, [this] { OnLobbyRefresh(); });
  lobby.clicks.emplace(names::kLobbyCloseButton, [this] { OnLobbyClose(); });
  lobby.browser_navigating = [this] { return OnLobbyNavigating(); };
  lobby.browser_process_ended = [this] { return OnLobbyPageProcessEnded(); };
  lobby.tray_notification = [this](unsigned mouse_message) { OnTrayEvent(mouse_message); };
  lobby.menu_item = [this](std::string_view menu, int item) {
    if (menu != names::kTrayMenu) return;
    switch (item) {
      case names::kTrayMenuShow: OnTrayMenuShow(); break;
      case names::kTrayMenuSite: OnTrayMenuSite(); break;
      case names::kTrayMenuExit: OnTrayMenuExit(); break;
      default: break;
    }
  };
  lobby.close_requested = [this](ui::CloseReason reason) { return OnLobbyCloseRequested(reason); };
  windows_.SetHandlers(WindowKind::Lobby, std::move(lobby));

  ui::WindowHandlers splash;
  splash.created = [this] { OnSplashCreated(); };
  windows_.SetHandlers(WindowKind::Splash, std::move(splash));

  // Its own close box and Esc just close it: no close handler.
  ui::WindowHandlers choice;
  choice.clicks.emplace(names::kChoiceCancel, [this] { OnChoiceCancel(); });
  choice.clicks.emplace(names::kChoiceExit, [this] { OnChoiceExit(); });
  choice.clicks.emplace(names::kChoiceToTray, [this] { OnChoiceToTray(); });
  windows_.SetHandlers(WindowKind::CloseChoice, std::move(choice));

  game_window_.Bind();
}

// ---- LobbyWindow ----

void Launcher::OnLobbyCreated() {
  // Blocks until the lookup, sent ahead, is answered; no window is on screen yet.
  site_.site_name = site_lookup_.Wait(services_);
  // The splash shows itself, waits and shows the lobby inside its load.
  windows_.Load(WindowKind::Splash, false);
  windows_.SetVisible(WindowKind::Splash, false);
  site_ = portal::DeriveSiteValues(site_.site_name);
  portal_ = portal::PrepareLobbyAddress(site_, services_);

  const text::SystemTexts& t = text::Texts();
  windows_.SetLinkAddress(WindowKind::Lobby, names::kLobbyOfficialLink, site_.official_host);
  windows_.SetLinkCaption(WindowKind::Lobby, names::kLobbyOfficialLink,
                          t.official_link_prefix + site_.box_title + t.official_link_suffix);

  windows_.SetBrowserAddress(WindowKind::Lobby, portal_.lobby_address);
  windows_.SetBrowserSilent(WindowKind::Lobby, true);
  windows_.SetBrowserDisabled(WindowKind::Lobby, false);
  windows_.SetBrowserOffline(WindowKind::Lobby, false);

  windows_.SetCaption(WindowKind::Lobby, site_.box_title);
  windows_.SetSiteTitle(site_.box_title);
  // Asked while the lobby is visible and before the tray icon exists.
  desktop::OfferDesktopShortcut(site_, windows_, services_);
  AddTrayIcon();
  started_ = true;
}

ui::Reply Launcher::OnLobbyNavigating() {
  const std::string target = windows_.BrowserAddress(WindowKind::Lobby);
  if (!text::Contains(target, kHandOffMarker)) return std::nullopt;
  game_window_.HandOff(target);
  return false;
}

ui::PageProcessEndCourse Launcher::OnLobbyPageProcessEnded() {
  // The page it showed, through the usual navigation (and so through the hand-off
  // rule). An address that would hand a game off is no page of the lobby's (a server
  // redirect can leave one there), nor is one without a web scheme (the program's own
  // page may stand under about:blank): the lobby's own address then.
  std::string address = windows_.BrowserAddress(WindowKind::Lobby);
  if (!address.starts_with("http") || text::Contains(address, kHandOffMarker)) address = portal_.lobby_address;
  // Past the limit the lobby's own page offers it.
  if (!lobby_reloads_.Allow(portal::PortalSeconds(services_.clock.Now())))
    return {.reloaded = false, .offered = address};
  windows_.SetBrowserAddress(WindowKind::Lobby, address);
  return {.reloaded = true, .offered = {}};
}

void Launcher::OnLobbyMinimise() { windows_.SetPositionState(WindowKind::Lobby, ui::PositionState::Minimised); }

void Launcher::OnLobbyRefresh() {
  const std::int32_t now = portal::PortalSeconds(services_.clock.Now());
  // In floating point, so a clock near the ends of the 32-bit range cannot wrap.
  if (static_cast<double>(now) - static_cast<double>(last_refresh_time_) > kRefreshLockSeconds) {
    windows_.SetBrowserAddress(WindowKind::Lobby, portal_.lobby_address);
    last_refresh_time_ = now;
  }
}

void Launcher::OpenOfficialSite() {
  windows_.SetLinkAddress(WindowKind::Lobby, names::kLobbyHiddenLink, site_.official_host);
  windows_.OpenInDefaultBrowser(site_.official_host);
}

void Launcher::OnLobbyClose() { windows_.Load(WindowKind::CloseChoice, true); }

ui::Reply Launcher::OnLobbyCloseRequested(ui::CloseReason reason) {
  // Log-off and shut-down go ahead; the process ends with the session.
  if (reason != ui::CloseReason::Request) return std::nullopt;
  // A destroyed lobby would leave the process running with no window and no tray
  // icon: Esc, Alt+F4 and the window manager get the close choice instead.
  OnLobbyClose();
  return false;
}

// ---- SplashWindow ----

void Launcher::OnSplashCreated() {
  windows_.SetVisible(WindowKind::Splash, true);
  windows_.SetPositionState(WindowKind::Splash, ui::PositionState::Centred);
  windows_.Sleep(1000);
  windows_.SetVisible(WindowKind::Lobby, true);
}

// ---- Tray ----

void Launcher::AddTrayIcon() {
  // The backend modifies an icon the lobby already has.
  windows_.SetTrayIcon(WindowKind::Lobby, kTrayIconId, ui::ProgramIconBytes(),
                       text::FirstBytes(site_.box_title, kTrayTipBytes));
  has_tray_icon_ = true;
}

void Launcher::RemoveTrayIcon() {
  if (!has_tray_icon_) return;
  windows_.RemoveTrayIcon(WindowKind::Lobby, kTrayIconId);
  has_tray_icon_ = false;
}

void Launcher::OnTrayEvent(unsigned mouse_message) {
  switch (mouse_message) {
    case ui::kTrayLeftButtonDoubleClick: ShowActiveWindow(); break;
    case ui::kTrayRightButtonUp:
    case ui::kTrayContextMenu:
      windows_.TrackPopupMenu(WindowKind::Lobby, names::kTrayMenu, windows_.CursorPos());
      break;
    default: break;
  }
}

void Launcher::ShowActiveWindow() {
  const WindowKind kind = game_window_.GameOpen() ? WindowKind::Game : WindowKind::Lobby;
  windows_.SetPositionState(kind, ui::PositionState::Normal);
  windows_.SetVisible(kind, true);
}

void Launcher::OnTrayMenuShow() { ShowActiveWindow(); }

void Launcher::OnTrayMenuSite() { OpenOfficialSite(); }

void Launcher::OnTrayMenuExit() {
  if (game_window_.GameOpen() && !windows_.Confirm(text::Texts().confirm_exit_box)) return;
  ExitProgram();
}

void Launcher::ExitProgram() {
  RemoveTrayIcon();
  // The process ends without unwinding: the site is let go here.
  instance_claim_.reset();
  windows_.ExitProcess(0);
}

// ---- CloseChoiceWindow ----

void Launcher::OnChoiceCancel() {
  ShowActiveWindow();
  windows_.Close(WindowKind::CloseChoice);
}

void Launcher::OnChoiceToTray() {
  // By title, as the system finds top-level windows: with a second copy running under
  // the same title, the first one in the system's order is hidden.
  const ui::NativeHandle found = windows_.FindWindowByCaption(windows_.Caption(WindowKind::Lobby));
  // Hidden with no tray to bring it back from, the lobby would be lost to the player:
  // minimised, it stays in the taskbar and the window list.
  if (windows_.TrayAvailable()) {
    windows_.ShowWindow(found, ui::ShowCommand::Hide);
  } else {
    platform::Diagnose("the lobby was minimised, not hidden: no tray is available");
    windows_.ShowWindow(found, ui::ShowCommand::Minimize);
  }
  windows_.Close(WindowKind::CloseChoice);
}

void Launcher::OnChoiceExit() { ExitProgram(); }

}  // namespace gamebox::lobby
