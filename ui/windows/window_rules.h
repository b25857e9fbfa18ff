// The window rules every window follows, written once over a WindowBackend:
// loading (modal and not), showing, position states, moving, closing, the order of
// events and what a handler's answer means; the message boxes and the default
// browser; hotkeys and the tray icon as the windows own them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell.h"
#include "ui/types/types.h"
#include "ui/windows/backend.h"

namespace gamebox::ui {

// A handler's answer: no value lets the default course happen; false refuses.
using Reply = std::optional<bool>;

// The handlers bound to one kind of window. An empty function is no handler.
// What a window's handler did after its page process ended.
struct PageProcessEndCourse {
  bool reloaded = false;  // it loaded a page again
  std::string offered;    // otherwise: the address the window's own page offers to load again
};

struct WindowHandlers {
  std::function<void()> created;
  std::function<void()> position_changed;
  std::function<void()> size_changed;
  std::function<void()> shown;
  std::function<void()> hidden;
  std::function<Reply(CloseReason)> close_requested;
  std::function<void()> destroying;
  std::function<void(unsigned mouse_message)> tray_notification;
  // Clicks of picture and push buttons, by control name.
  std::map<std::string, std::function<void()>, std::less<>> clicks;
  // Items of a pop-up menu: (menu name, 0-based item).
  std::function<void(std::string_view menu, int item)> menu_item;
  // The hotkey label's feedback: (identifier, 0).
  std::function<void(int id, int arg)> hotkey_feedback;
  // The browser's events.
  std::function<Reply()> browser_navigating;
  std::function<void()> browser_title_changed;
  std::function<Reply()> browser_new_window;
  // The page's process ended by itself: the handler loads a page again, or the window
  // shows its own page in place of the dead one, offering to load `offered`.
  std::function<PageProcessEndCourse()> browser_process_ended;
  // The page asks for its full screen (true) or leaves it (false); true when the window
  // follows. Without a handler the request is refused.
  std::function<bool(bool enter)> browser_full_screen;
  // The process is about to end with the window still there: what the window must give
  // back (the system's sound) it gives back now. Its other events no longer come.
  std::function<void()> process_ending;
};

// Bounds what a window does by itself after its page process ended, so that a page
// that ends the process on every load cannot keep it reloading: at most kTimes
// reloads within any kSeconds.
class AutoReloadLimit {
 public:
  static constexpr int kTimes = 3;
  static constexpr double kSeconds = 60;
  // True (and counted) when a reload at `now` (seconds) stays within the bound.
  bool Allow(double now);

 private:
  std::vector<double> recent_;  // the allowed reloads of the last kSeconds
};

// Position states.
enum class PositionState { Normal = 0, Centred = 1, Minimised = 2, Maximised = 3 };

class Windows {
 public:
  Windows(WindowBackend& backend, platform::Shell& shell);
  ~Windows();
  Windows(const Windows&) = delete;
  Windows& operator=(const Windows&) = delete;

  void SetHandlers(WindowKind kind, WindowHandlers handlers);

  // Loads a window from its template (non-modal returns at once; modal returns when
  // the window is gone). A loaded, living window is restored or activated instead.
  void Load(WindowKind kind, bool modal);
  // Destroys the window once the running handler has returned.
  void Close(WindowKind kind);
  // Loaded, alive and not waiting to be destroyed.
  bool IsLoaded(WindowKind kind) const;

  // Window properties. On a window that is not loaded they do nothing (reads give
  // empty values).
  void SetCaption(WindowKind kind, const std::string& caption);
  // The site's title, which the page a browser shows for a page that could not be
  // loaded carries (error_page.h).
  void SetSiteTitle(const std::string& title) { site_title_ = title; }
  std::string Caption(WindowKind kind) const;
  void SetVisible(WindowKind kind, bool visible);
  bool IsVisible(WindowKind kind) const;
  void SetPositionState(WindowKind kind, PositionState state);
  Rect GetRect(WindowKind kind) const;
  void Move(WindowKind kind, const Rect& rect);
  void SetBorderStyle(WindowKind kind, int style);
  void SetIcon(WindowKind kind, std::span<const std::uint8_t> ico_file);
  NativeHandle Handle(WindowKind kind) const;

  // Controls. Sizes are clamped to 0 … kMaxControlExtent.
  void SetControlSize(WindowKind kind, std::string_view control, Size size);
  Size ControlSize(WindowKind kind, std::string_view control) const;
  void SetLinkAddress(WindowKind kind, std::string_view control, const std::string& address);
  std::string LinkAddress(WindowKind kind, std::string_view control) const;
  void SetLinkCaption(WindowKind kind, std::string_view control, const std::string& caption);

  // The window's browser (its control "超文本浏览框1").
  // Writing the address starts a navigation; a text without "://" opens as "http://" + text.
  void SetBrowserAddress(WindowKind kind, const std::string& address);
  // During the navigating event: the target; otherwise the page shown.
  std::string BrowserAddress(WindowKind kind) const;
  std::string BrowserStatusText(WindowKind kind) const;
  // During the title-changed event: the new title; otherwise the current one.
  std::string BrowserTitle(WindowKind kind) const;
  void SetBrowserSilent(WindowKind kind, bool silent);
  void SetBrowserDisabled(WindowKind kind, bool disabled);
  void SetBrowserOffline(WindowKind kind, bool offline);
  // Ends the page's own full screen (the window left its full screen).
  void EndBrowserFullScreen(WindowKind kind);

  // System-wide hotkeys for a window. Identifiers are issued from 33001 upward for
  // the whole process and never reused; 0 when the registration failed (its number
  // is used up all the same).
  int RegisterHotkey(WindowKind kind, int modifiers, int virtual_key);
  void ReleaseHotkey(WindowKind kind, int id);

  // The window's notification-area icon.
  void SetTrayIcon(WindowKind kind, int id, std::span<const std::uint8_t> ico_file, const std::string& tip);
  void RemoveTrayIcon(WindowKind kind, int id);
  void TrackPopupMenu(WindowKind kind, std::string_view menu, Point at);

  // Shared operations.
  Size ScreenSize() const;
  // `rect` kept inside the work area of its monitor, as that kind of window is
  // placed (moved where it fits; otherwise see OversizeFor in placement.h).
  Rect InsideWorkArea(WindowKind kind, const Rect& rect) const;
  Point CursorPos() const;
  bool Confirm(const std::string& text);  // true only for OK
  void Notice(const std::string& text);
  // Hides or shows again the message boxes that are open (none is owned by a window).
  void ShowMessageBoxes(bool shown);
  // Opens a web address in the user's default browser; true when it was handed over.
  bool OpenInDefaultBrowser(const std::string& address);
  NativeHandle FindWindowByCaption(const std::string& caption) const;
  void ShowWindow(NativeHandle window, ShowCommand command);
  bool TrayAvailable() const;
  void Sleep(int milliseconds);

  // Runs the main loop until the last window is gone or the process is ended.
  void RunMessageLoop();
  // Releases every window quietly (no event is raised) and ends the process.
  void ExitProcess(int code);

 private:
  struct Slot;
  class Events;
  Slot* Living(WindowKind kind) const;
  // A page's dialog in a window whose browser is not silent, as the program's own box.
  bool AskForPage(WindowKind kind, PageDialogKind dialog, const std::string& message, std::string* text);
  // Where a window of `size` is centred: on the screen, inside the work area.
  Rect CentredRect(const WindowTemplate& tmpl, Size size) const;
  void Destroy(WindowKind kind);

  WindowBackend& backend_;
  platform::Shell& shell_;
  std::map<WindowKind, WindowHandlers> handlers_;
  std::map<WindowKind, std::unique_ptr<Slot>> slots_;
  int next_hotkey_id_ = 33001;
  std::string site_title_;
  bool exiting_ = false;
};

// The address OpenInDefaultBrowser hands on, or nothing. An address without "://"
// gets "http://" in front unless it names a scheme of its own ("mailto:",
// "javascript:"); only http, https and ftp pass. Pure.
std::optional<std::string> SafeWebAddress(std::string_view address);

// The address a browser opens for a written text: "http://" + text unless it holds "://".
std::string BrowserUrlFor(std::string_view address);

}  // namespace gamebox::ui
