// An in-memory window backend for the behaviour tests: no display, events injected
// by the test, message boxes answered from a script, and a record of what was called.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/templates/names.h"
#include "ui/windows/backend.h"

namespace gamebox::ui::memory {

class MemoryBackend;

struct MemoryBrowser final : BrowserView {
  std::vector<std::string> navigations;  // every Navigate, in order
  std::string current_address;
  std::string status_text;
  std::string title;
  // The program's own page the control shows in place of a dead page; a navigation ends it.
  std::string own_page;
  bool silent = false, input_disabled = false, offline = false;
  int full_screen_ends = 0;  // every LeaveFullScreen

  void Navigate(const std::string& address) override {
    navigations.push_back(address);
    current_address = address;
    own_page.clear();
  }
  std::string CurrentAddress() override { return current_address; }
  std::string StatusText() override { return status_text; }
  std::string Title() override { return title; }
  void SetSilent(bool v) override { silent = v; }
  void SetInputDisabled(bool v) override { input_disabled = v; }
  void SetOffline(bool v) override { offline = v; }
  void LeaveFullScreen() override { ++full_screen_ends; }
};

struct MemoryControl {
  Size size;
  std::string link_address;
  std::string link_caption;
};

struct TrayIconRecord {
  std::vector<std::uint8_t> icon;
  std::string tip;
};

class MemoryWindow final : public NativeWindow {
 public:
  MemoryWindow(MemoryBackend& backend, const WindowTemplate& tmpl, Rect rect, WindowEvents& events);
  ~MemoryWindow() override;

  // NativeWindow
  NativeHandle Handle() const override { return handle_; }
  void SetCaption(const std::string& caption) override { caption_ = caption; }
  std::string Caption() const override { return caption_; }
  Rect GetRect() const override;
  void Move(const Rect& rect) override;
  void Show(ShowCommand command) override;
  bool IsVisible() const override { return visible_; }
  bool IsMinimized() const override { return minimized_; }
  bool IsMaximized() const override { return maximized_; }
  void Activate() override { ++activations_; }
  void SetEnabled(bool enabled) override { enabled_ = enabled; }
  bool IsEnabled() const override { return enabled_; }
  void SetBorderStyle(int style) override { border_style_ = style; }
  void SetIcon(std::span<const std::uint8_t> ico) override { icon_.assign(ico.begin(), ico.end()); }
  void SetControlSize(std::string_view control, Size size) override;
  Size ControlSize(std::string_view control) const override;
  void SetLinkAddress(std::string_view control, const std::string& address) override;
  std::string LinkAddress(std::string_view control) const override;
  void SetLinkCaption(std::string_view control, const std::string& caption) override;
  BrowserView* Browser(std::string_view control) override;
  bool RegisterHotkey(int id, int modifiers, int virtual_key) override;
  void UnregisterHotkey(int id) override;
  void SetTrayIcon(int id, std::span<const std::uint8_t> ico, const std::string& tip) override;
  void RemoveTrayIcon(int id) override;
  void TrackPopupMenu(std::string_view menu, Point at) override;

  // What the test injects, as the platform would deliver it.
  bool RequestClose(CloseReason reason = CloseReason::Request) { return events_.CloseRequested(reason); }
  void Click(std::string_view control) { events_.Clicked(control); }
  bool PressLink(std::string_view control) { return events_.HyperlinkPressed(control); }
  bool PageNavigates(const std::string& target);  // true when the navigation went ahead
  void PageTitleChanges(const std::string& title);
  bool PageAsksNewWindow() { return events_.BrowserNewWindow(names::kBrowser); }
  // The default course of a new-window request where the engine's window is a bare one.
  bool PageOpensOutside(const std::string& address) { return events_.BrowserOpensOutside(names::kBrowser, address); }
  // The page failed to load; what the control shows instead (empty: the engine's own).
  std::string PageFailsToLoad(const std::string& address, LoadFailure why) {
    return events_.BrowserLoadFailed(names::kBrowser, address, why);
  }
  // The engine's page process ends by itself; true when the window loads a page again.
  // The page the window gives in its place is kept in browser().own_page.
  bool PageProcessEnds() {
    AfterPageProcessEnd after = events_.BrowserProcessEnded(names::kBrowser);
    if (!after.page.empty()) browser_.own_page = std::move(after.page);
    return after.reloads;
  }
  void HoverLink(const std::string& address) { browser_.status_text = address; }
  // A page's script dialog; true when answered OK (a prompt's answer in `*text`).
  bool PageDialog(PageDialogKind kind, const std::string& message, std::string* text = nullptr) {
    return events_.BrowserDialog(names::kBrowser, kind, message, text);
  }
  // The page's requestFullscreen() (true) or exitFullscreen() (false); true when the window follows.
  bool PageAsksFullScreen(bool enter) { return events_.BrowserFullScreen(names::kBrowser, enter); }
  void PageDownloaded(const std::string& path) { events_.BrowserDownloaded(names::kBrowser, path); }
  // A press of a registered key combination; false when nothing is registered for it.
  bool PressHotkey(int modifiers, int virtual_key);
  void Tray(unsigned mouse_message) { events_.TrayNotification(mouse_message); }
  // The user minimises / restores / resizes the window by its frame.
  void UserResizes(Rect rect) { Move(rect); }

  // What the test reads.
  WindowKind kind() const { return kind_; }
  MemoryBrowser& browser() { return browser_; }
  int border_style() const { return border_style_; }
  int activations() const { return activations_; }
  const std::vector<std::uint8_t>& icon() const { return icon_; }
  const std::map<int, std::pair<int, int>>& hotkeys() const { return hotkeys_; }
  const std::map<int, TrayIconRecord>& tray_icons() const { return tray_icons_; }
  const std::vector<std::pair<std::string, Point>>& popup_menus() const { return popup_menus_; }
  Rect normal_rect() const { return normal_rect_; }
  std::string LinkCaption(std::string_view control) const {
    auto it = controls_.find(control);
    return it == controls_.end() ? std::string() : it->second.link_caption;
  }

 private:
  MemoryBackend& backend_;
  WindowEvents& events_;
  WindowKind kind_;
  NativeHandle handle_;
  std::string caption_;
  Rect normal_rect_;
  bool visible_ = false, minimized_ = false, maximized_ = false, enabled_ = true;
  int border_style_;
  int activations_ = 0;
  std::vector<std::uint8_t> icon_;
  std::map<std::string, MemoryControl, std::less<>> controls_;
  std::vector<std::string> control_names_;
  bool has_browser_ = false;
  MemoryBrowser browser_;
  std::map<int, std::pair<int, int>> hotkeys_;  // id -> (modifiers, key)
  std::map<int, TrayIconRecord> tray_icons_;
  std::vector<std::pair<std::string, Point>> popup_menus_;
};

struct MessageBoxRecord {
  std::string text;
  std::string caption;
  MessageBoxKind kind;
  NativeHandle owner = 0;            // a page's box: the window it belongs to
  std::optional<std::string> input;  // a prompt's entry, as it opened
};

class MemoryBackend final : public WindowBackend {
 public:
  MemoryBackend();
  ~MemoryBackend() override;

  // WindowBackend
  std::unique_ptr<NativeWindow> CreateWindow(const WindowTemplate& tmpl, Rect rect, WindowEvents& events) override;
  Size ScreenSize() override { return screen_; }
  // The scripted work area; the whole screen unless set.
  Rect WorkArea(const Rect& around) override;
  Point CursorPos() override { return cursor_; }
  MessageBoxAnswer MessageBox(const std::string& text, const std::string& caption, MessageBoxKind kind) override;
  MessageBoxAnswer PageMessageBox(NativeWindow& owner, const std::string& text, const std::string& caption,
                                  MessageBoxKind kind, std::string* input) override;
  void ShowMessageBoxes(bool shown) override;
  void RunLoop() override;
  void Quit() override { quit_ = true; }
  void RunNestedLoop(const std::function<bool()>& done) override;
  void Post(std::function<void()> task) override { posted_.push_back(std::move(task)); }
  void Sleep(int milliseconds) override;
  NativeHandle FindTopLevelWindow(const std::string& caption) override;
  void ShowWindow(NativeHandle window, ShowCommand command) override;
  bool TrayAvailable() override { return tray_available_; }
  void ExitProcess(int code) override;

  // The script. Each message box takes the next answer (an action that may itself
  // inject events while the box is open); with none left it answers Cancel.
  void AnswerNextMessageBoxes(std::initializer_list<MessageBoxAnswer> answers);
  void OnNextMessageBox(std::function<MessageBoxAnswer()> answer);
  // What the player types into the next box with an entry before answering it.
  void TypeInNextEntry(std::string text) { typed_.push_back(std::move(text)); }
  // Actions the user takes while a modal window runs its nested loop.
  void WhileModal(std::function<void()> action) { user_actions_.push_back(std::move(action)); }
  // The choice made in the next pop-up menu (none: the menu is dismissed).
  void ChooseInNextPopupMenu(int item) { popup_choices_.push_back(item); }
  // Keys another program holds: registering them fails.
  void HoldKeyElsewhere(int modifiers, int virtual_key) { keys_held_elsewhere_.push_back({modifiers, virtual_key}); }
  // A top-level window of another program, found by FindTopLevelWindow before ours
  // when `before_ours`.
  NativeHandle AddForeignWindow(const std::string& caption, bool before_ours);
  // Runs what was posted (a closed window is destroyed here).
  void RunPending();
  // Called on every Sleep with the milliseconds slept (tests move a fake clock).
  std::function<void(int)> on_sleep;
  // Called on every window creation, before the creation handler runs.
  std::function<void(MemoryWindow&)> on_create;

  void set_screen(Size s) { screen_ = s; }
  // Panels take the screen's edges: what is left for windows. Empty: the whole screen.
  void set_work_area(Rect r) { work_area_ = r; }
  // The rectangles WorkArea was asked about, in order.
  const std::vector<Rect>& work_area_queries() const { return work_area_queries_; }
  void set_cursor(Point p) { cursor_ = p; }
  // Whether the desktop runs a notification area (it does unless set).
  void set_tray_available(bool available) { tray_available_ = available; }

  // What the test reads.
  MemoryWindow* Window(WindowKind kind) const;  // the living window of that kind
  const std::vector<MessageBoxRecord>& message_boxes() const { return message_boxes_; }
  // The boxes open now, innermost last: whether each is on screen.
  const std::vector<bool>& open_boxes_shown() const { return open_boxes_shown_; }
  std::optional<int> exit_code() const { return exit_code_; }
  int slept_ms() const { return slept_ms_; }
  int nested_loops() const { return nested_loops_; }
  int windows_created(WindowKind kind) const;
  // A log of notable calls, in order ("create Lobby", "show Lobby", "messagebox", "sleep 1000",
  // "tray add", "exit 0" …), for order tests.
  const std::vector<std::string>& log() const { return log_; }
  void Log(std::string entry) { log_.push_back(std::move(entry)); }

 private:
  friend class MemoryWindow;
  bool KeyHeldElsewhere(int modifiers, int key) const;

  Size screen_{1920, 1080};
  Rect work_area_;
  std::vector<Rect> work_area_queries_;
  Point cursor_{0, 0};
  std::vector<MemoryWindow*> windows_;  // creation order: the system's window order
  std::vector<std::pair<NativeHandle, std::string>> foreign_before_, foreign_after_;
  NativeHandle next_handle_ = 0x1000;
  std::deque<std::function<MessageBoxAnswer()>> answers_;
  std::deque<std::string> typed_;
  std::deque<std::function<void()>> user_actions_;
  std::deque<int> popup_choices_;
  std::deque<std::function<void()>> posted_;
  std::vector<std::pair<int, int>> keys_held_elsewhere_;
  std::map<std::pair<int, int>, int> keys_in_use_;  // (modifiers, key) -> id
  std::vector<MessageBoxRecord> message_boxes_;
  std::vector<bool> open_boxes_shown_;
  std::map<WindowKind, int> created_;
  std::vector<std::string> log_;
  std::optional<int> exit_code_;
  bool quit_ = false;
  bool tray_available_ = true;
  int slept_ms_ = 0;
  int nested_loops_ = 0;
};

const char* KindName(WindowKind kind);

}  // namespace gamebox::ui::memory
