/*
 * Simulates a window system in plain memory: windows are records of flags and rectangles, and each
 * state change calls the window's event handler directly, on the caller's stack. Windows and
 * backend share the log, the table of hotkeys in use and a list of raw window pointers, so the
 * backend must outlive its windows. Scripted queues stand in for the user: message boxes, pop-up
 * menus and the loops each take the next entry from the front. The loops end when the user's
 * actions run out, so an unfinished script cannot hang them.
 */
#include "ui/backends/memory/memory_backend.h"

#include <algorithm>

namespace gamebox::ui::memory {

// These names become part of log entries such as "create Lobby", so changing one changes what the
// log reports.
const char* KindName(WindowKind kind) {
  switch (kind) {
    case WindowKind::Lobby: return "Lobby";
    case WindowKind::Game: return "Game";
    case WindowKind::CloseChoice: return "CloseChoice";
    case WindowKind::Splash: return "Splash";
  }
  return "?";
}

namespace {
// Where the platform puts a minimised window, and its size there.
constexpr Rect kMinimisedRect{-32000, -32000, 160, 28};
}  // namespace

MemoryWindow::MemoryWindow(MemoryBackend& backend, const WindowTemplate& tmpl, Rect rect, WindowEvents& events)
    : backend_(backend),
      events_(events),
      kind_(tmpl.kind),
      handle_(backend.next_handle_++),
      // template captions are UTF-8 for the toolkit; the core sets the GBK ones
      normal_rect_(rect),
      border_style_(tmpl.frame == Frame::Sizing ? kBorderSizing : kBorderNone) {
  for (const ControlTemplate& c : tmpl.controls) {
    controls_[c.name] = MemoryControl{Size{c.rect.width, c.rect.height}, c.address, c.text_utf8};
    if (c.kind == ControlKind::Browser) has_browser_ = true;
  }
}

// Frees the window's key combinations for other windows and takes its raw pointer out of the
// backend's list, which lookups would otherwise follow after its death.
MemoryWindow::~MemoryWindow() {
  for (auto& [id, keys] : hotkeys_) backend_.keys_in_use_.erase(keys);
  auto& list = backend_.windows_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  backend_.Log(std::string("destroy ") + KindName(kind_));
}

// Minimised and maximised rectangles are derived here and never stored, so normal_rect_ keeps the
// place to restore to.
Rect MemoryWindow::GetRect() const {
  if (minimized_) return kMinimisedRect;
  if (maximized_) return Rect{0, 0, backend_.screen_.width, backend_.screen_.height};
  return normal_rect_;
}

// Ends the minimised or maximised state, and compares against the rectangle shown before. Moving a
// minimised window to {0, 0, 800, 600} starts from {-32000, -32000, 160, 28}, so both events fire.
// The new state is stored first, so a handler already reads it.
void MemoryWindow::Move(const Rect& rect) {
  const Rect before = GetRect();
  minimized_ = maximized_ = false;
  normal_rect_ = rect;
  if (before.left != rect.left || before.top != rect.top) events_.PositionChanged();
  if (before.width != rect.width || before.height != rect.height) events_.SizeChanged();
}

void MemoryWindow::Show(ShowCommand command) {
  const Rect before = GetRect();
  const bool was_visible = visible_;
  switch (command) {
    case ShowCommand::Hide: visible_ = false; break;
    // Leaves the minimised and maximised flags alone: a minimised window shown this way stays
    // minimised.
    case ShowCommand::Show:
      visible_ = true;
      ++activations_;
      break;
    case ShowCommand::ShowNormal:
    case ShowCommand::Restore:
      visible_ = true;
      minimized_ = maximized_ = false;
      ++activations_;
      break;
    case ShowCommand::Minimize:
      visible_ = true;
      minimized_ = true;
      maximized_ = false;
      break;
    case ShowCommand::ShowMaximized:
      visible_ = true;
      minimized_ = false;
      maximized_ = true;
      ++activations_;
      break;
  }
  backend_.Log(std::string(visible_ ? "show " : "hide ") + KindName(kind_));
  // Handlers run after the state is set and logged, so entries they add follow this one.
  // Minimising a normal 800 by 600 window reports a size change, since it now measures 160 by 28;
  // a change of position is not reported here.
  if (was_visible != visible_) events_.VisibilityChanged(visible_);
  const Rect after = GetRect();
  if (before.width != after.width || before.height != after.height) events_.SizeChanged();
}

void MemoryWindow::SetControlSize(std::string_view control, Size size) {
  if (auto it = controls_.find(control); it != controls_.end()) it->second.size = size;
}
Size MemoryWindow::ControlSize(std::string_view control) const {
  auto it = controls_.find(control);
  return it == controls_.end() ? Size{} : it->second.size;
}
void MemoryWindow::SetLinkAddress(std::string_view control, const std::string& address) {
  if (auto it = controls_.find(control); it != controls_.end()) it->second.link_address = address;
}
std::string MemoryWindow::LinkAddress(std::string_view control) const {
  auto it = controls_.find(control);
  return it == controls_.end() ? std::string() : it->second.link_address;
}
void MemoryWindow::SetLinkCaption(std::string_view control, const std::string& caption) {
  if (auto it = controls_.find(control); it != controls_.end()) it->second.link_caption = caption;
}
BrowserView* MemoryWindow::Browser(std::string_view control) {
  return has_browser_ && control == names::kBrowser ? &browser_ : nullptr;
}

// Combinations are exclusive across all windows of the backend, this one included: asking again
// for a registered one fails, even under the same id. A failure changes nothing.
bool MemoryWindow::RegisterHotkey(int id, int modifiers, int virtual_key) {
  const std::pair<int, int> keys{modifiers, virtual_key};
  if (backend_.KeyHeldElsewhere(modifiers, virtual_key) || backend_.keys_in_use_.contains(keys)) return false;
  backend_.keys_in_use_[keys] = id;
  hotkeys_[id] = keys;
  return true;
}
void MemoryWindow::UnregisterHotkey(int id) {
  if (auto it = hotkeys_.find(id); it != hotkeys_.end()) {
    backend_.keys_in_use_.erase(it->second);
    hotkeys_.erase(it);
  }
}
bool MemoryWindow::PressHotkey(int modifiers, int virtual_key) {
  for (auto& [id, keys] : hotkeys_) {
    if (keys == std::pair<int, int>{modifiers, virtual_key}) {
      events_.HotkeyPressed(id);
      // Leaves the loop straight after the handler, which may unregister the key and so invalidate
      // the iteration.
      return true;
    }
  }
  return false;
}

void MemoryWindow::SetTrayIcon(int id, std::span<const std::uint8_t> ico, const std::string& tip) {
  // Must look before the assignment below, which creates the entry and would make every add read
  // as a modify.
  backend_.Log(tray_icons_.contains(id) ? "tray modify" : "tray add");
  tray_icons_[id] = TrayIconRecord{{ico.begin(), ico.end()}, tip};
}
void MemoryWindow::RemoveTrayIcon(int id) {
  if (tray_icons_.erase(id)) backend_.Log("tray remove");
}
// The request is recorded even when no choice is scripted. A choice is taken off the queue before
// its handler runs, so a menu opened by that handler gets the next one, and the handler finishes
// before this call returns.
void MemoryWindow::TrackPopupMenu(std::string_view menu, Point at) {
  popup_menus_.emplace_back(std::string(menu), at);
  if (backend_.popup_choices_.empty()) return;
  const int item = backend_.popup_choices_.front();
  backend_.popup_choices_.pop_front();
  events_.MenuItemChosen(menu, item);
}

// The handler may refuse, which leaves the current address as it was.
bool MemoryWindow::PageNavigates(const std::string& target) {
  const bool go_ahead = events_.BrowserNavigating(names::kBrowser, target);
  if (go_ahead) browser_.current_address = target;
  return go_ahead;
}
void MemoryWindow::PageTitleChanges(const std::string& title) {
  browser_.title = title;
  events_.BrowserTitleChanged(names::kBrowser, title);
}

MemoryBackend::MemoryBackend() = default;

Rect MemoryBackend::WorkArea(const Rect& around) {
  work_area_queries_.push_back(around);
  if (work_area_.width > 0 && work_area_.height > 0) return work_area_;
  return Rect{0, 0, screen_.width, screen_.height};
}
MemoryBackend::~MemoryBackend() = default;

// The caller owns the window; the backend keeps only a raw pointer, which the window's destructor
// removes.
std::unique_ptr<NativeWindow> MemoryBackend::CreateWindow(const WindowTemplate& tmpl, Rect rect, WindowEvents& events) {
  auto window = std::make_unique<MemoryWindow>(*this, tmpl, rect, events);
  windows_.push_back(window.get());
  ++created_[tmpl.kind];
  Log(std::string("create ") + KindName(tmpl.kind));
  if (on_create) on_create(*window);
  return window;
}

// The answer leaves the queue before it runs, so a box opened from inside it takes the following
// one. With answers A and B queued, a box opened by A is answered by B, and B returns first; the
// flags in open_boxes_shown_ then nest like a stack. An unscripted box is recorded but never
// counts as open.
MessageBoxAnswer MemoryBackend::MessageBox(const std::string& text, const std::string& caption, MessageBoxKind kind) {
  message_boxes_.push_back({text, caption, kind, 0, std::nullopt});
  Log("messagebox");
  if (answers_.empty()) return MessageBoxAnswer::Cancel;
  auto answer = std::move(answers_.front());
  answers_.pop_front();
  // Open while its answer runs: what the answer does happens with the box on screen.
  open_boxes_shown_.push_back(true);
  const MessageBoxAnswer result = answer();
  open_boxes_shown_.pop_back();
  return result;
}

MessageBoxAnswer MemoryBackend::PageMessageBox(NativeWindow& owner, const std::string& text, const std::string& caption,
                                               MessageBoxKind kind, std::string* input) {
  // An index, not a reference: the answer may open more boxes, which append records and can
  // reallocate the vector.
  const std::size_t record = message_boxes_.size();
  // Copied before the typed text replaces it, so the record holds the entry as the box opened. The
  // typed text stays in `*input` whatever the answer is.
  const std::optional<std::string> opened = input ? std::optional<std::string>(*input) : std::nullopt;
  if (input && !typed_.empty()) {
    *input = std::move(typed_.front());
    typed_.pop_front();
  }
  const MessageBoxAnswer answer = MessageBox(text, caption, kind);
  // Filled in only after the answer has run, so the owner must still be alive then.
  message_boxes_[record].owner = owner.Handle();
  message_boxes_[record].input = opened;
  return answer;
}

void MemoryBackend::ShowMessageBoxes(bool shown) {
  Log(shown ? "show messageboxes" : "hide messageboxes");
  std::fill(open_boxes_shown_.begin(), open_boxes_shown_.end(), shown);
}

void MemoryBackend::AnswerNextMessageBoxes(std::initializer_list<MessageBoxAnswer> answers) {
  for (MessageBoxAnswer a : answers) answers_.emplace_back([a] { return a; });
}
void MemoryBackend::OnNextMessageBox(std::function<MessageBoxAnswer()> answer) {
  answers_.push_back(std::move(answer));
}

// Also runs tasks posted by the tasks themselves, until none are left. An exit code stops it at
// once and leaves the rest queued; Quit does not.
void MemoryBackend::RunPending() {
  while (!posted_.empty() && !exit_code_) {
    auto task = std::move(posted_.front());
    posted_.pop_front();
    task();
  }
}

void MemoryBackend::RunLoop() {
  // Forgets a Quit made before the loop started.
  quit_ = false;
  while (!quit_ && !exit_code_) {
    // Posted work is drained before each user action, so an action sees the results of the one
    // before it.
    RunPending();
    if (quit_ || exit_code_ || user_actions_.empty()) break;
    auto action = std::move(user_actions_.front());
    user_actions_.pop_front();
    action();
  }
}

// Takes actions from the same queue as the main loop and pays no heed to Quit. It returns when
// `done` holds, when an exit code is set, or when no actions are left, so `done` may still be
// false afterwards.
void MemoryBackend::RunNestedLoop(const std::function<bool()>& done) {
  ++nested_loops_;
  while (!exit_code_) {
    RunPending();
    if (done() || user_actions_.empty()) break;
    auto action = std::move(user_actions_.front());
    user_actions_.pop_front();
    action();
  }
  // Runs what `done` itself may have posted; after an exit it does nothing.
  RunPending();
}

// No real time passes: the milliseconds are added up and handed to the hook.
void MemoryBackend::Sleep(int milliseconds) {
  slept_ms_ += milliseconds;
  Log("sleep " + std::to_string(milliseconds));
  if (on_sleep) on_sleep(milliseconds);
}

NativeHandle MemoryBackend::AddForeignWindow(const std::string& caption, bool before_ours) {
  const NativeHandle h = next_handle_++;
  (before_ours ? foreign_before_ : foreign_after_).emplace_back(h, caption);
  return h;
}

// Earlier foreign windows win over ours, and ours over later ones; within a group the first
// created wins. Hidden windows are found too. Handles count up from 0x1000, so 0 can mean none.
NativeHandle MemoryBackend::FindTopLevelWindow(const std::string& caption) {
  for (auto& [h, c] : foreign_before_)
    if (c == caption) return h;
  for (MemoryWindow* w : windows_)
    if (w->Caption() == caption) return w->Handle();
  for (auto& [h, c] : foreign_after_)
    if (c == caption) return h;
  return 0;
}

void MemoryBackend::ShowWindow(NativeHandle window, ShowCommand command) {
  for (MemoryWindow* w : windows_) {
    if (w->Handle() == window) {
      w->Show(command);
      // Returns at once, because handlers called by Show may create or destroy windows and so
      // change the list being walked.
      return;
    }
  }
  Log("showwindow foreign");
}

// Returns to its caller, unlike a real exit; the stored code is what makes the loops stop.
void MemoryBackend::ExitProcess(int code) {
  exit_code_ = code;
  Log("exit " + std::to_string(code));
}

MemoryWindow* MemoryBackend::Window(WindowKind kind) const {
  for (MemoryWindow* w : windows_)
    if (w->kind() == kind) return w;
  return nullptr;
}

// Counts every creation, including windows since destroyed.
int MemoryBackend::windows_created(WindowKind kind) const {
  auto it = created_.find(kind);
  return it == created_.end() ? 0 : it->second;
}

bool MemoryBackend::KeyHeldElsewhere(int modifiers, int key) const {
  return std::find(keys_held_elsewhere_.begin(), keys_held_elsewhere_.end(), std::pair<int, int>{modifiers, key}) !=
         keys_held_elsewhere_.end();
}

}  // namespace gamebox::ui::memory
