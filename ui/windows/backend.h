// What a window backend (in-memory, GTK + WebKitGTK, Win32) implements. Backends
// only translate calls and events: every rule of loading, showing, closing and of
// the handlers lives above this interface, in ui/windows/window_rules.h.
//
// Texts crossing this interface are the system's GBK byte texts, except template
// texts (UTF-8) and control names (the template's identifiers). Backends convert at
// the toolkit call.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "ui/templates/template.h"
#include "ui/types/types.h"

namespace gamebox::ui {

// What a browser control does once its page process ended by itself.
struct AfterPageProcessEnd {
  bool reloads = false;  // the window loads a page again
  std::string page;      // otherwise, unless empty: the page (HTML, a GBK text) shown in its place
};

// Events a native window reports to the core. Called on the user-interface thread.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  // The window moved / changed size (minimise, maximise and restore included),
  // whoever caused it, once the creation is over.
  virtual void PositionChanged() = 0;
  virtual void SizeChanged() = 0;
  // Every change of visibility, whoever causes it.
  virtual void VisibilityChanged(bool shown) = 0;
  // A close request (close box, Alt+F4, Esc where the template asks for it) or the
  // system's log-off question. False refuses. On true for a Request the core
  // destroys the window itself (after the current event); the backend must not.
  virtual bool CloseRequested(CloseReason reason) = 0;
  // The platform destroyed the window behind the core's back (its process ends).
  virtual void NativeDestroyed() = 0;
  // A click of a picture button or push button.
  virtual void Clicked(std::string_view control) = 0;
  // A left press on a hyperlink: the core opens its address; true when it opened.
  virtual bool HyperlinkPressed(std::string_view control) = 0;
  // An item of a pop-up menu shown by TrackPopupMenu, by its 0-based index.
  virtual void MenuItemChosen(std::string_view menu, int item) = 0;
  // A press of a hotkey registered for this window.
  virtual void HotkeyPressed(int id) = 0;
  // A notification of this window's tray icon: one of the kTray* mouse messages.
  virtual void TrayNotification(unsigned mouse_message) = 0;
  // The browser control is about to navigate (page, frame, script, link, a write of
  // its address, and "javascript:" links). False cancels.
  virtual bool BrowserNavigating(std::string_view control, const std::string& target) = 0;
  virtual void BrowserTitleChanged(std::string_view control, const std::string& title) = 0;
  // The page asks for a new window. False: none opens; true: the engine opens one.
  virtual bool BrowserNewWindow(std::string_view control) = 0;
  // Where the engine's own new window would be a bare one with no address bar
  // (WebKitGTK), the default course of a new-window request instead hands the address
  // the page asked for here, after BrowserNewWindow said true: it opens in the
  // player's default browser when it is an http or https address. True when opened.
  virtual bool BrowserOpensOutside(std::string_view control, const std::string& address) = 0;
  // The control's page could not be loaded (a cancelled navigation is no failure).
  // Returns the page (HTML, a GBK text) the control shows in its place, empty for the
  // engine's own. Not raised where the engine's own error page stays (Windows).
  virtual std::string BrowserLoadFailed(std::string_view control, const std::string& address, LoadFailure why) = 0;
  // The engine's process that drew the page ended by itself (it crashed or was ended
  // for memory); the control shows nothing live. The window loads a page again, or
  // gives the page the control shows in place of the dead one. Not raised when the
  // program ended it.
  virtual AfterPageProcessEnd BrowserProcessEnded(std::string_view control) = 0;
  // A page's alert, confirm, prompt or question before it is left, where the engine asks the
  // program (WebKitGTK). True answers OK (a prompt's answer in `*text`, which holds its
  // default); false answers as closed or cancelled.
  virtual bool BrowserDialog(std::string_view control, PageDialogKind kind, const std::string& message,
                             std::string* text) = 0;
  // The page asks for its element's full screen (`enter`) or leaves it. True: the window
  // follows (the engine changes no window itself); false refuses.
  virtual bool BrowserFullScreen(std::string_view control, bool enter) = 0;
  // A download of the page has been saved at `path`.
  virtual void BrowserDownloaded(std::string_view control, const std::string& path) = 0;
};

// The embedded browser control inside a native window.
class BrowserView {
 public:
  virtual ~BrowserView() = default;
  // Starts a navigation to a full address (with its scheme), also to the one shown.
  virtual void Navigate(const std::string& address) = 0;
  virtual std::string CurrentAddress() = 0;
  virtual std::string StatusText() = 0;  // the link under the pointer, or the last status
  virtual std::string Title() = 0;
  virtual void SetSilent(bool silent) = 0;  // no dialog boxes of the engine's own
  virtual void SetInputDisabled(bool disabled) = 0;
  virtual void SetOffline(bool offline) = 0;  // pages from the cache only
  // Ends the page's own full screen, where the engine keeps one (WebKitGTK); nothing where
  // the engine has none.
  virtual void LeaveFullScreen() {}
};

// One top-level window built from a template, with all its controls.
class NativeWindow {
 public:
  virtual ~NativeWindow() = default;  // destroys the window and removes its tray icon, silently
  virtual NativeHandle Handle() const = 0;

  virtual void SetCaption(const std::string& caption) = 0;
  virtual std::string Caption() const = 0;
  virtual Rect GetRect() const = 0;         // outer rectangle, screen coordinates
  virtual void Move(const Rect& rect) = 0;  // MoveWindow with repaint
  virtual void Show(ShowCommand command) = 0;
  virtual bool IsVisible() const = 0;
  virtual bool IsMinimized() const = 0;
  virtual bool IsMaximized() const = 0;
  virtual void Activate() = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool IsEnabled() const = 0;
  virtual void SetBorderStyle(int style) = 0;  // kBorderNone or kBorderSizing
  virtual void SetIcon(std::span<const std::uint8_t> ico_file) = 0;

  // Controls, addressed by name.
  virtual void SetControlSize(std::string_view control, Size size) = 0;
  virtual Size ControlSize(std::string_view control) const = 0;
  virtual void SetLinkAddress(std::string_view control, const std::string& address) = 0;
  virtual std::string LinkAddress(std::string_view control) const = 0;
  virtual void SetLinkCaption(std::string_view control, const std::string& caption) = 0;
  virtual BrowserView* Browser(std::string_view control) = 0;  // null when there is none

  // System-wide hotkeys delivered to this window. False when the key is taken.
  virtual bool RegisterHotkey(int id, int modifiers, int virtual_key) = 0;
  virtual void UnregisterHotkey(int id) = 0;

  // This window's notification-area icon (added, or changed when it exists).
  virtual void SetTrayIcon(int id, std::span<const std::uint8_t> ico_file, const std::string& tip) = 0;
  virtual void RemoveTrayIcon(int id) = 0;
  // Shows a template menu at a screen point, top-left corner there; a choice comes
  // back as MenuItemChosen. Returns when the menu has closed.
  virtual void TrackPopupMenu(std::string_view menu, Point at) = 0;
};

class WindowBackend {
 public:
  virtual ~WindowBackend() = default;
  // Builds the window hidden, at `rect`, with all controls; raises no event while
  // doing so. `events` outlives the window.
  virtual std::unique_ptr<NativeWindow> CreateWindow(const WindowTemplate& tmpl, Rect rect, WindowEvents& events) = 0;
  virtual Size ScreenSize() = 0;
  // The work area (the screen less panels and docks) of the monitor that `around` lies
  // on, or of the primary monitor when it lies on none; screen coordinates.
  virtual Rect WorkArea(const Rect& around) = 0;
  virtual Point CursorPos() = 0;
  // A task-modal message box with no owner; runs its own message loop.
  virtual MessageBoxAnswer MessageBox(const std::string& text, const std::string& caption, MessageBoxKind kind) = 0;
  // A page's dialog: a message box owned by `owner` and centred on it, hidden and shown
  // with the others; with `input`, an entry holding `*input` whose text comes back there on
  // OK. Where the engine shows its own dialogs (Windows), the task-modal box.
  virtual MessageBoxAnswer PageMessageBox(NativeWindow& /*owner*/, const std::string& text, const std::string& caption,
                                          MessageBoxKind kind, std::string* /*input*/) {
    return MessageBox(text, caption, kind);
  }
  // Hides (false) or shows again (true) every message box the program has open; each
  // stays open with its answer still to come.
  virtual void ShowMessageBoxes(bool shown) = 0;
  // The main loop, until Quit.
  virtual void RunLoop() = 0;
  virtual void Quit() = 0;
  // A nested loop that runs until `done` is true (checked after every event).
  virtual void RunNestedLoop(const std::function<bool()>& done) = 0;
  // Runs `task` on the user-interface thread after the current event.
  virtual void Post(std::function<void()> task) = 0;
  // Blocks the user-interface thread; no message is processed.
  virtual void Sleep(int milliseconds) = 0;
  // The first top-level window of the system with that title, hidden ones included.
  virtual NativeHandle FindTopLevelWindow(const std::string& caption) = 0;
  virtual void ShowWindow(NativeHandle window, ShowCommand command) = 0;
  // Whether a notification area is running that can show a tray icon now.
  virtual bool TrayAvailable() = 0;
  // Ends the process with `code`. Windows have been released already.
  virtual void ExitProcess(int code) = 0;
};

}  // namespace gamebox::ui
