// Plain values shared by the window templates, the window layer and its backends.
#pragma once

#include <cstdint>

namespace gamebox::ui {

enum class WindowKind { Lobby, Game, CloseChoice, Splash };

struct Point {
  int x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  int width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

// A window's outer rectangle (frame included), or a control's rectangle in its parent.
struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

// The ways a window is shown or hidden (the platform's ShowWindow commands).
enum class ShowCommand {
  Hide,           // SW_HIDE
  Show,           // SW_SHOW: current state, activated
  ShowNormal,     // SW_SHOWNORMAL: restored to normal size, activated
  Minimize,       // SW_MINIMIZE
  ShowMaximized,  // SW_SHOWMAXIMIZED
  Restore,        // SW_RESTORE
};

enum class MessageBoxKind { Confirm /* OK + Cancel, Cancel default */, Notice /* OK */ };
enum class MessageBoxAnswer { Ok, Cancel };
// A page's own dialogs: alert, confirm, prompt and the question before it is left.
enum class PageDialogKind { Alert, Confirm, Prompt, LeavePage };

// Why a page could not be loaded, as the browser control's engine reports it.
enum class LoadFailure { CannotConnect, HostNotFound, TimedOut, ProxyRefused, Other, PageStopped };

enum class CloseReason { Request /* close box, Alt+F4, Esc */, EndSession /* log-off or shut-down */ };

// A top-level window of the system, as FindWindow names it; 0 is none.
using NativeHandle = std::uintptr_t;

// Mouse messages a tray notification carries (the Windows message numbers).
inline constexpr unsigned kTrayLeftButtonUp = 0x0202;
inline constexpr unsigned kTrayLeftButtonDoubleClick = 0x0203;
inline constexpr unsigned kTrayRightButtonUp = 0x0205;
inline constexpr unsigned kTrayContextMenu = 0x007B;

// Hotkey modifier codes.
inline constexpr int kModifierNone = 0;
inline constexpr int kModifierControl = 1;

// Border styles a running window is given.
inline constexpr int kBorderNone = 0;
inline constexpr int kBorderSizing = 1;

// The program's embedded images, as the templates name them and the resources hold them.
enum class ImageId {
  None,
  CloseNormal,
  CloseHover,
  ClosePressed,
  MinimiseNormal,
  MinimiseHover,
  MinimisePressed,
  Refresh,
  LobbyCorner,
  LobbyStrip,
  SplashBackground,
  SplashProgress,
};

// Largest width or height a control takes.
inline constexpr int kMaxControlExtent = 32627;

}  // namespace gamebox::ui
