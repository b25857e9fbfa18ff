/*
 * Keeps one slot per window kind and applies the loading, showing and closing rules between the
 * program's handlers and the backend. Calls go down through Living, and for a window that is not
 * there they do nothing or return an empty value. Events come up through Windows::Events, which
 * looks up the handler by kind and drops the event once the slot is gone or exiting_ is set. A
 * close has two steps: Close marks the slot and posts Destroy, which runs the last handler, frees
 * the window and quits the loop after the last one.
 */
#include "ui/windows/window_rules.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/diagnostics.h"
#include "text/bytes.h"
#include "text/system_texts.h"
#include "ui/templates/names.h"
#include "ui/windows/error_page.h"
#include "ui/windows/placement.h"

namespace gamebox::ui {

// The core's side of one loaded window.
class Windows::Events final : public WindowEvents {
 public:
  Events(Windows& owner, WindowKind kind) : owner_(owner), kind_(kind) {}

  void PositionChanged() override { Raise(&WindowHandlers::position_changed); }
  void SizeChanged() override { Raise(&WindowHandlers::size_changed); }
  // Visibility has two separate handlers, so the flag picks the member and Raise does the rest.
  void VisibilityChanged(bool shown) override { Raise(shown ? &WindowHandlers::shown : &WindowHandlers::hidden); }
  bool CloseRequested(CloseReason reason) override;
  void NativeDestroyed() override;
  void Clicked(std::string_view control) override {
    if (!Active()) return;
    const auto& clicks = Handlers().clicks;
    // A control without an entry, or with an empty function, is ignored.
    if (auto it = clicks.find(control); it != clicks.end() && it->second) it->second();
  }
  bool HyperlinkPressed(std::string_view control) override {
    if (!Active()) return false;
    // The address is read from the control at the time of the press, so the latest SetLinkAddress
    // counts.
    return owner_.OpenInDefaultBrowser(owner_.LinkAddress(kind_, control));
  }
  void MenuItemChosen(std::string_view menu, int item) override {
    if (Active() && Handlers().menu_item) Handlers().menu_item(menu, item);
  }
  void HotkeyPressed(int id) override {
    // RegisterHotkey returns 0 for failure, so 0 is not passed on as the id of a real hotkey.
    if (Active() && id != 0 && Handlers().hotkey_feedback) Handlers().hotkey_feedback(id, 0);
  }
  void TrayNotification(unsigned mouse_message) override {
    if (Active() && Handlers().tray_notification) Handlers().tray_notification(mouse_message);
  }
  bool BrowserNavigating(std::string_view control, const std::string& target) override;
  // Has three outcomes: without a handler an empty answer, after a reload only the flag, and
  // otherwise a page with the reason. The reload itself is the handler's work; this method just
  // reports it to the backend.
  AfterPageProcessEnd BrowserProcessEnded(std::string_view control) override {
    if (!Active() || control != names::kBrowser) return {};
    auto handler = Handlers().browser_process_ended;
    if (!handler) return {};
    // The handler may close windows or end the process, so Active is asked again before the page
    // is built.
    const PageProcessEndCourse course = handler();
    if (course.reloaded) return {.reloads = true, .page = {}};
    // No more reloads by itself: the program's page says why, instead of the last frame
    // the dead process left, and its button loads the page again.
    if (!Active()) return {};
    return {.reloads = false,
            .page = LoadErrorPage(owner_.site_title_, LoadFailure::PageStopped,
                                  course.offered.empty() ? std::string() : BrowserUrlFor(course.offered))};
  }
  void BrowserTitleChanged(std::string_view control, const std::string& title) override;
  // A missing handler and a handler without an opinion both mean true, the engine's default
  // course.
  bool BrowserNewWindow(std::string_view control) override {
    if (!Active() || control != names::kBrowser || !Handlers().browser_new_window) return true;
    return Handlers().browser_new_window().value_or(true);
  }
  bool BrowserOpensOutside(std::string_view control, const std::string& address) override;
  bool BrowserDialog(std::string_view control, PageDialogKind kind, const std::string& message,
                     std::string* text) override;
  // The default is the reverse of the new-window case: without a handler the request is refused,
  // since the engine relies on the window to follow.
  bool BrowserFullScreen(std::string_view control, bool enter) override {
    if (!Active() || control != names::kBrowser) return false;
    auto handler = Handlers().browser_full_screen;
    return handler && handler(enter);
  }
  void BrowserDownloaded(std::string_view /*control*/, const std::string& path) override {
    if (Active()) owner_.Notice(text::Texts().download_saved + path);
  }
  std::string BrowserLoadFailed(std::string_view control, const std::string& address, LoadFailure why) override {
    if (!Active() || control != names::kBrowser) return {};
    // The address goes in as the engine reported it; LoadErrorPage decides whether it may become a
    // link.
    return LoadErrorPage(owner_.site_title_, why, address);
  }

  // What the browser properties read during its events.
  std::vector<std::string> pending_targets;
  // Used as a stack, like the targets above: the last entry belongs to the innermost event being
  // handled.
  std::vector<std::string> pending_titles;

 private:
  // Looks for the slot and not for its native window, so it already holds while the window is
  // being created; calls that need the native window go through Living.
  bool Active() const { return !owner_.exiting_ && owner_.slots_.contains(kind_); }
  WindowHandlers& Handlers() { return owner_.handlers_[kind_]; }
  // Takes a pointer to a member of the handler table, so the plain notifications share one check
  // and one copy.
  void Raise(std::function<void()> WindowHandlers::*which) {
    if (!Active()) return;
    // Copy: the handler may replace the table while it runs.
    auto handler = Handlers().*which;
    if (handler) handler();
  }

  Windows& owner_;
  WindowKind kind_;
};

// Members are destroyed in reverse order, so `native` goes before `events`; the backend is
// promised that the events object outlives the window.
struct Windows::Slot {
  std::unique_ptr<Events> events;
  std::unique_ptr<NativeWindow> native;
  bool waiting_destroy = false;
  bool creating = false;
  int border_style = kBorderSizing;
  bool browser_silent = false;  // no dialog of the page's reaches the player
};

// Asks the handler and, for a user's request, starts the close. A log-off question is only
// answered: the windows stay until the system really ends the session.
bool Windows::Events::CloseRequested(CloseReason reason) {
  if (!Active()) return true;
  Slot* slot = owner_.slots_[kind_].get();
  // A close is already under way, so the handler is not asked a second time.
  if (slot->waiting_destroy) return true;
  auto handler = Handlers().close_requested;
  const Reply reply = handler ? handler(reason) : Reply{};
  // Only an explicit false refuses; an empty reply, which also stands for a missing handler,
  // agrees.
  if (reply == false) return false;
  // Close merely marks and posts, so the native window still exists when this event returns into
  // the backend.
  if (reason == CloseReason::Request) owner_.Close(kind_);
  return true;
}

void Windows::Events::NativeDestroyed() {
  if (!Active()) return;
  Slot* slot = owner_.slots_[kind_].get();
  // From here on IsLoaded says no, and a later Close does nothing more.
  slot->waiting_destroy = true;
  // Posted because the backend is still inside its own callback. The lambda holds the owner and
  // the kind rather than `this`, since this object is freed along with the slot.
  owner_.backend_.Post([&owner = owner_, kind = kind_] { owner.Destroy(kind); });
}

bool Windows::Events::BrowserDialog(std::string_view control, PageDialogKind kind, const std::string& message,
                                    std::string* text) {
  if (!Active() || control != names::kBrowser) return false;
  // A silent browser answers at once: an alert as closed, a confirm or prompt as cancelled,
  // and a page is never kept from being left.
  if (owner_.slots_[kind_]->browser_silent) return kind == PageDialogKind::LeavePage;
  return owner_.AskForPage(kind_, kind, message, text);
}

bool Windows::Events::BrowserNavigating(std::string_view control, const std::string& target) {
  if (!Active() || control != names::kBrowser) return true;
  auto handler = Handlers().browser_navigating;
  if (!handler) return true;
  // While the handler runs, BrowserAddress returns this target instead of the page still shown. A
  // stack is needed because a handler that opens a dialog runs a message loop, in which another
  // navigation can arrive before this one is answered.
  pending_targets.push_back(target);
  const Reply reply = handler();
  pending_targets.pop_back();
  // No answer lets the navigation go on.
  return reply.value_or(true);
}

void Windows::Events::BrowserTitleChanged(std::string_view control, const std::string& title) {
  if (!Active() || control != names::kBrowser) return;
  auto handler = Handlers().browser_title_changed;
  if (!handler) return;
  // Works like the navigation targets: BrowserTitle gives the handler the title of the event it is
  // handling.
  pending_titles.push_back(title);
  handler();
  pending_titles.pop_back();
}

Windows::Windows(WindowBackend& backend, platform::Shell& shell) : backend_(backend), shell_(shell) {}

Windows::~Windows() {
  // Release every native window quietly.
  exiting_ = true;
  // Since exiting_ is already set, events raised while a window is torn down reach no handler, and
  // the destroying handlers do not run either.
  for (auto& [kind, slot] : slots_) slot->native.reset();
}

// Replaces the whole table for the kind, also while one of its handlers is running; callers
// therefore copy a handler before they run it.
void Windows::SetHandlers(WindowKind kind, WindowHandlers handlers) { handlers_[kind] = std::move(handlers); }

// Null when there is no slot, or when its native window is not made yet or already released. A
// window that waits to be destroyed still counts as living, so its properties can be read and set
// until it goes.
Windows::Slot* Windows::Living(WindowKind kind) const {
  auto it = slots_.find(kind);
  if (it == slots_.end() || !it->second->native) return nullptr;
  return it->second.get();
}

// Stricter than Living: a window whose close has been accepted no longer counts as loaded.
bool Windows::IsLoaded(WindowKind kind) const {
  const Slot* slot = Living(kind);
  return slot != nullptr && !slot->waiting_destroy;
}

// Creates the window hidden, raises the first events, shows it if the template says so and, when
// modal, returns only after it is destroyed. If the window is loaded already, it is brought
// forward and `modal` has no effect.
void Windows::Load(WindowKind kind, bool modal) {
  if (exiting_) return;
  if (Slot* slot = Living(kind); slot != nullptr) {
    if (!slot->waiting_destroy) {
      if (slot->native->IsMinimized()) {
        slot->native->Show(ShowCommand::Restore);
      } else {
        slot->native->Activate();
      }
      return;
    }
    // A window waiting to be destroyed goes now, so the new one starts afresh.
    Destroy(kind);
  }

  const WindowTemplate& tmpl = TemplateFor(kind);
  const Rect rect = CentredRect(tmpl, tmpl.size);
  auto slot = std::make_unique<Slot>();
  slot->events = std::make_unique<Events>(*this, kind);
  slot->border_style = tmpl.frame == Frame::Sizing ? kBorderSizing : kBorderNone;
  slot->creating = true;
  // The slot lives on the heap, so this pointer survives the move into the map. It also identifies
  // this very window later, when a handler may have destroyed it or loaded another of the same
  // kind.
  Slot* raw = slot.get();
  // Entered before the creation, because the backend receives a reference to the events object the
  // slot owns.
  slots_[kind] = std::move(slot);
  raw->native = backend_.CreateWindow(tmpl, rect, *raw->events);
  // A failed creation leaves no slot and raises no handler, so IsLoaded simply stays false.
  if (!raw->native) {
    slots_.erase(kind);
    return;
  }

  auto raise = [&](std::function<void()> WindowHandlers::*which) {
    auto handler = handlers_[kind].*which;
    // Checked before each handler, since the one before may have destroyed the window or ended the
    // process.
    if (handler && Living(kind) == raw && !exiting_) handler();
  };
  // The backend raises nothing while it builds the window, so the first position and size are
  // announced here, after `created` has prepared whatever their handlers use.
  raise(&WindowHandlers::created);
  raise(&WindowHandlers::position_changed);
  raise(&WindowHandlers::size_changed);
  raw->creating = false;
  if (Living(kind) != raw || exiting_) return;
  // A handler may have closed the window already; it is then not shown just to vanish again.
  if (tmpl.visible && !raw->waiting_destroy) raw->native->Show(ShowCommand::Show);

  if (!modal) return;
  struct Disabled {
    NativeWindow* window;
    bool was_enabled;
  };
  std::vector<Disabled> others;
  for (auto& [other_kind, other] : slots_) {
    if (other_kind == kind || !other->native) continue;
    // The former state is kept because a window may already be disabled by an outer modal one and
    // must stay so when the inner one ends.
    others.push_back({other->native.get(), other->native->IsEnabled()});
    other->native->SetEnabled(false);
  }
  // Marking the window for destruction is not enough to end the loop; it runs until Destroy has
  // removed the slot, or until the process ends.
  backend_.RunNestedLoop([this, kind, raw] { return exiting_ || Living(kind) != raw; });
  // By now the native windows have been released, so the pointers collected above must not be
  // used.
  if (exiting_) return;
  // A window may have gone during the loop, so its stored pointer is just compared with the
  // current ones and used only after a match.
  for (const Disabled& d : others) {
    // Only windows that are still alive get their state back.
    for (auto& [other_kind, other] : slots_) {
      if (other->native.get() == d.window) d.window->SetEnabled(d.was_enabled);
    }
  }
}

// Repeated calls are harmless: the mark lets only the first one post the destruction. Handlers may
// therefore close their own window while they run.
void Windows::Close(WindowKind kind) {
  Slot* slot = Living(kind);
  if (slot == nullptr || slot->waiting_destroy) return;
  slot->waiting_destroy = true;
  backend_.Post([this, kind] { Destroy(kind); });
}

void Windows::Destroy(WindowKind kind) {
  auto it = slots_.find(kind);
  if (it == slots_.end() || exiting_) return;
  Slot* slot = it->second.get();
  if (!slot->native) return;
  // Runs while the window is still living, so the handler can read its rectangle or remove its
  // tray icon.
  if (auto handler = handlers_[kind].destroying) handler();
  // The handler may have ended the process.
  if (exiting_) return;
  // Taking the slot out of the map first makes Active false for events raised during the release,
  // while `gone` keeps the events object alive until the native window has been deleted.
  std::unique_ptr<Slot> gone = std::move(it->second);
  slots_.erase(it);
  gone->native.reset();
  // The last window to go ends the main loop.
  if (slots_.empty()) backend_.Quit();
}

void Windows::SetCaption(WindowKind kind, const std::string& caption) {
  if (Slot* s = Living(kind)) s->native->SetCaption(caption);
}
// Like the other getters, gives an empty value for a window that is not there, so callers cannot
// tell it from an empty caption.
std::string Windows::Caption(WindowKind kind) const {
  const Slot* s = Living(kind);
  return s ? s->native->Caption() : std::string();
}
void Windows::SetVisible(WindowKind kind, bool visible) {
  if (Slot* s = Living(kind)) s->native->Show(visible ? ShowCommand::Show : ShowCommand::Hide);
}
bool Windows::IsVisible(WindowKind kind) const {
  const Slot* s = Living(kind);
  return s && s->native->IsVisible();
}

void Windows::SetPositionState(WindowKind kind, PositionState state) {
  Slot* s = Living(kind);
  // The show commands below would make a hidden window appear, so a hidden one is left alone.
  if (!s || !s->native->IsVisible()) return;
  NativeWindow& w = *s->native;
  switch (state) {
    case PositionState::Normal: w.Show(ShowCommand::ShowNormal); break;
    case PositionState::Centred: {
      // Restored first, so that the rectangle read next has the window's normal size and not the
      // minimised or maximised one.
      if (w.IsMinimized() || w.IsMaximized()) w.Show(ShowCommand::Restore);
      const Rect r = w.GetRect();
      // Keeps the current size, not the template's, though a resizable window larger than the work
      // area still comes back shrunk.
      const Rect centred = CentredRect(TemplateFor(kind), Size{r.width, r.height});
      if (centred != r) w.Move(centred);
      break;
    }
    case PositionState::Minimised: w.Show(ShowCommand::Minimize); break;
    case PositionState::Maximised:
      // Uses the style last set, which may differ from the template's. A window without a sizing
      // border is stretched over the whole screen instead, panels included.
      if (s->border_style == kBorderSizing) {
        w.Show(ShowCommand::ShowMaximized);
      } else {
        const Size screen = backend_.ScreenSize();
        Move(kind, Rect{0, 0, screen.width, screen.height});
      }
      break;
  }
}

Rect Windows::GetRect(WindowKind kind) const {
  const Slot* s = Living(kind);
  return s ? s->native->GetRect() : Rect{};
}
void Windows::Move(WindowKind kind, const Rect& rect) {
  Slot* s = Living(kind);
  if (!s) return;
  // An equal rectangle is skipped, which saves a repaint and needless move events.
  if (s->native->GetRect() != rect) s->native->Move(rect);
}
void Windows::SetBorderStyle(WindowKind kind, int style) {
  if (Slot* s = Living(kind)) {
    // Remembered because SetPositionState chooses its way of maximising by it.
    s->border_style = style;
    s->native->SetBorderStyle(style);
  }
}
void Windows::SetIcon(WindowKind kind, std::span<const std::uint8_t> ico_file) {
  if (Slot* s = Living(kind)) s->native->SetIcon(ico_file);
}
NativeHandle Windows::Handle(WindowKind kind) const {
  const Slot* s = Living(kind);
  return s ? s->native->Handle() : 0;
}

void Windows::SetControlSize(WindowKind kind, std::string_view control, Size size) {
  Slot* s = Living(kind);
  if (!s) return;
  // Sizes computed from a small window can be negative: -5 becomes 0, and 40000 becomes 32627.
  size.width = std::clamp(size.width, 0, kMaxControlExtent);
  size.height = std::clamp(size.height, 0, kMaxControlExtent);
  s->native->SetControlSize(control, size);
}
Size Windows::ControlSize(WindowKind kind, std::string_view control) const {
  const Slot* s = Living(kind);
  return s ? s->native->ControlSize(control) : Size{};
}
void Windows::SetLinkAddress(WindowKind kind, std::string_view control, const std::string& address) {
  if (Slot* s = Living(kind)) s->native->SetLinkAddress(control, address);
}
std::string Windows::LinkAddress(WindowKind kind, std::string_view control) const {
  const Slot* s = Living(kind);
  return s ? s->native->LinkAddress(control) : std::string();
}
void Windows::SetLinkCaption(WindowKind kind, std::string_view control, const std::string& caption) {
  if (Slot* s = Living(kind)) s->native->SetLinkCaption(control, caption);
}

void Windows::SetBrowserAddress(WindowKind kind, const std::string& address) {
  if (Slot* s = Living(kind))
    if (BrowserView* b = s->native->Browser(names::kBrowser)) b->Navigate(BrowserUrlFor(address));
}
std::string Windows::BrowserAddress(WindowKind kind) const {
  const Slot* s = Living(kind);
  if (!s) return {};
  // Inside a navigation handler the answer is the address about to be loaded; at other times it is
  // the one the control shows.
  if (!s->events->pending_targets.empty()) return s->events->pending_targets.back();
  BrowserView* b = s->native->Browser(names::kBrowser);
  return b ? b->CurrentAddress() : std::string();
}
std::string Windows::BrowserStatusText(WindowKind kind) const {
  const Slot* s = Living(kind);
  BrowserView* b = s ? s->native->Browser(names::kBrowser) : nullptr;
  return b ? b->StatusText() : std::string();
}
std::string Windows::BrowserTitle(WindowKind kind) const {
  const Slot* s = Living(kind);
  if (!s) return {};
  if (!s->events->pending_titles.empty()) return s->events->pending_titles.back();
  BrowserView* b = s->native->Browser(names::kBrowser);
  return b ? b->Title() : std::string();
}
void Windows::SetBrowserSilent(WindowKind kind, bool silent) {
  if (Slot* s = Living(kind)) {
    // Kept in the slot as well as in the engine, because BrowserDialog answers from it without
    // showing a box. A newly loaded window starts with it off.
    s->browser_silent = silent;
    if (BrowserView* b = s->native->Browser(names::kBrowser)) b->SetSilent(silent);
  }
}
void Windows::SetBrowserDisabled(WindowKind kind, bool disabled) {
  if (Slot* s = Living(kind))
    if (BrowserView* b = s->native->Browser(names::kBrowser)) b->SetInputDisabled(disabled);
}
void Windows::SetBrowserOffline(WindowKind kind, bool offline) {
  if (Slot* s = Living(kind))
    if (BrowserView* b = s->native->Browser(names::kBrowser)) b->SetOffline(offline);
}
void Windows::EndBrowserFullScreen(WindowKind kind) {
  if (Slot* s = Living(kind))
    if (BrowserView* b = s->native->Browser(names::kBrowser)) b->LeaveFullScreen();
}

// Turns a page's dialog into a message box owned by its window and returns whether it was answered
// with OK. When the window is gone or the process is ending, the answer is a cancel.
bool Windows::AskForPage(WindowKind kind, PageDialogKind dialog, const std::string& message, std::string* text) {
  Slot* s = Living(kind);
  if (exiting_ || s == nullptr) return false;
  // The box's title is the site's, and a page that gives no reason to stay gets the question.
  const std::string& caption = site_title_.empty() ? text::Texts().message_box_caption : site_title_;
  const std::string& shown =
      dialog == PageDialogKind::LeavePage && message.empty() ? text::Texts().leave_page_question : message;
  // A prompt and the question before leaving use the OK and Cancel box, too.
  const MessageBoxKind box = dialog == PageDialogKind::Alert ? MessageBoxKind::Notice : MessageBoxKind::Confirm;
  // Only a prompt passes the text on; for the other kinds `*text` is left as it was.
  std::string* input = dialog == PageDialogKind::Prompt ? text : nullptr;
  const bool ok = backend_.PageMessageBox(*s->native, shown, caption, box, input) == MessageBoxAnswer::Ok;
  // An alert has nothing to answer: closing it is its end.
  return dialog == PageDialogKind::Alert || ok;
}

namespace {

// "Ctrl+F11": how a hotkey reads in a diagnostic line.
std::string HotkeyName(int modifiers, int virtual_key) {
  std::string name = (modifiers & kModifierControl) ? "Ctrl+" : "";
  // The function keys have consecutive codes: 112 gives F1, 122 gives F11 and 135 gives F24.
  if (virtual_key >= 112 && virtual_key <= 135) return name + "F" + std::to_string(virtual_key - 111);
  if (virtual_key == 27) return name + "Esc";
  // For letters and digits the virtual-key code equals the ASCII code of the capital letter or
  // digit, so it can be printed directly.
  if ((virtual_key >= 'A' && virtual_key <= 'Z') || (virtual_key >= '0' && virtual_key <= '9')) {
    return name + static_cast<char>(virtual_key);
  }
  return name + "key " + std::to_string(virtual_key);
}

// The host of a checked web address: a diagnostic line names no path or query.
std::string_view HostOf(std::string_view address) {
  const std::size_t marker = address.find("://");
  if (marker != std::string_view::npos) address.remove_prefix(marker + 3);
  return address.substr(0, address.find_first_of("/?#"));
}

}  // namespace

int Windows::RegisterHotkey(WindowKind kind, int modifiers, int virtual_key) {
  // The number is used up even when the registration fails, so two hotkeys do not share an id,
  // whichever window they belong to.
  const int id = next_hotkey_id_++;
  Slot* s = Living(kind);
  if (!s) return 0;
  if (s->native->RegisterHotkey(id, modifiers, virtual_key)) return id;
  platform::Diagnose("the hotkey ", HotkeyName(modifiers, virtual_key),
                     " could not be registered (another program may hold it); going on without it");
  return 0;
}
void Windows::ReleaseHotkey(WindowKind kind, int id) {
  // An id of 0 is accepted quietly, so callers can release what was never registered.
  if (Slot* s = Living(kind); s && id != 0) s->native->UnregisterHotkey(id);
}

void Windows::SetTrayIcon(WindowKind kind, int id, std::span<const std::uint8_t> ico_file, const std::string& tip) {
  if (Slot* s = Living(kind)) s->native->SetTrayIcon(id, ico_file, tip);
}
void Windows::RemoveTrayIcon(WindowKind kind, int id) {
  if (Slot* s = Living(kind)) s->native->RemoveTrayIcon(id);
}
void Windows::TrackPopupMenu(WindowKind kind, std::string_view menu, Point at) {
  if (Slot* s = Living(kind)) s->native->TrackPopupMenu(menu, at);
}

Size Windows::ScreenSize() const { return backend_.ScreenSize(); }

Rect Windows::CentredRect(const WindowTemplate& tmpl, Size size) const {
  const Size screen = backend_.ScreenSize();
  // This first centring serves to find the monitor the window would lie on; CentredPlacement then
  // centres again and fits the result into that monitor's work area.
  const Rect centred{(screen.width - size.width) / 2, (screen.height - size.height) / 2, size.width, size.height};
  return CentredPlacement(size, screen, backend_.WorkArea(centred), OversizeFor(tmpl));
}

Rect Windows::InsideWorkArea(WindowKind kind, const Rect& rect) const {
  // The rule comes from the kind's template, so a border style set later does not change it.
  return KeepInWorkArea(rect, backend_.WorkArea(rect), OversizeFor(TemplateFor(kind)));
}
Point Windows::CursorPos() const { return backend_.CursorPos(); }

bool Windows::Confirm(const std::string& text) {
  // While the process ends no box opens, and the question counts as cancelled.
  if (exiting_) return false;
  return backend_.MessageBox(text, text::Texts().message_box_caption, MessageBoxKind::Confirm) == MessageBoxAnswer::Ok;
}
void Windows::Notice(const std::string& text) {
  if (exiting_) return;
  backend_.MessageBox(text, text::Texts().message_box_caption, MessageBoxKind::Notice);
}

void Windows::ShowMessageBoxes(bool shown) {
  if (!exiting_) backend_.ShowMessageBoxes(shown);
}

// Both failures return false and leave a diagnostic line. The first names no address and the
// second just the host, so queries do not get into the log.
bool Windows::OpenInDefaultBrowser(const std::string& address) {
  const std::optional<std::string> safe = SafeWebAddress(address);
  if (!safe) {
    platform::Diagnose("an address other than http, https or ftp was not handed to the default browser");
    return false;
  }
  if (shell_.OpenWebAddress(*safe)) return true;
  platform::Diagnose("the default browser could not be opened for ", HostOf(*safe), "; nothing was opened");
  return false;
}

NativeHandle Windows::FindWindowByCaption(const std::string& caption) const {
  return backend_.FindTopLevelWindow(caption);
}
void Windows::ShowWindow(NativeHandle window, ShowCommand command) {
  if (window != 0) backend_.ShowWindow(window, command);
}
bool Windows::TrayAvailable() const { return backend_.TrayAvailable(); }
void Windows::Sleep(int milliseconds) { backend_.Sleep(milliseconds); }

void Windows::RunMessageLoop() {
  // Destroy calls Quit when the last window goes; with no window at the start nothing would do so,
  // and the loop would not end.
  if (!exiting_ && !slots_.empty()) backend_.RunLoop();
}

// Tells each living window's handler first, then releases the windows, and leaves the end of the
// process to the backend. The destroying handlers are not run on this way out.
void Windows::ExitProcess(int code) {
  if (!exiting_) {
    for (auto& [kind, slot] : slots_) {
      // Copy: the handler may replace the table while it runs.
      auto ending = handlers_[kind].process_ending;
      if (ending && slot->native) ending();
    }
  }
  // Set after the handlers, which may still need their windows and message boxes, and before the
  // release, so that events from the teardown are dropped.
  exiting_ = true;
  for (auto& [kind, slot] : slots_) slot->native.reset();
  slots_.clear();
  backend_.ExitProcess(code);
}

namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// "name:" at the start, where name is a URI scheme and what follows is not a port.
bool NamesOwnScheme(std::string_view address) {
  if (address.empty() || !IsAsciiLetter(address[0])) return false;
  for (std::size_t i = 1; i < address.size(); ++i) {
    const char c = address[i];
    if (c == ':') return i + 1 >= address.size() || !IsAsciiDigit(address[i + 1]);
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return false;
}

}  // namespace

std::optional<std::string> SafeWebAddress(std::string_view address) {
  if (address.empty()) return std::nullopt;
  const std::size_t marker = address.find("://");
  if (marker == std::string_view::npos) {
    if (NamesOwnScheme(address)) return std::nullopt;
    return "http://" + std::string(address);
  }
  const std::string scheme = Lower(address.substr(0, marker));
  if (scheme == "http" || scheme == "https" || scheme == "ftp") return std::string(address);
  return std::nullopt;
}

bool Windows::Events::BrowserOpensOutside(std::string_view control, const std::string& address) {
  if (!Active() || control != names::kBrowser) return false;
  // A page's own request: only the web's two schemes leave the program.
  const std::size_t marker = address.find("://");
  // A missing marker gives an empty scheme and so a refusal. This is stricter than a hyperlink of
  // the window's own, where ftp and an address without a scheme are accepted.
  const std::string scheme = marker == std::string::npos ? std::string() : Lower(address.substr(0, marker));
  if (scheme != "http" && scheme != "https") {
    platform::Diagnose("a new window for an address other than http or https was not opened");
    return false;
  }
  return owner_.OpenInDefaultBrowser(address);
}

// Lets through at most kTimes reloads within any kSeconds, by keeping the times of those it
// allowed.
bool AutoReloadLimit::Allow(double now) {
  // A clock set back counts as a fresh start.
  std::erase_if(recent_, [now](double at) { return at > now || now - at >= kSeconds; });
  // A refused attempt is not recorded, so repeated refusals do not prolong the wait.
  if (static_cast<int>(recent_.size()) >= kTimes) return false;
  recent_.push_back(now);
  return true;
}

std::string BrowserUrlFor(std::string_view address) {
  if (address.find("://") != std::string_view::npos) return std::string(address);
  return "http://" + std::string(address);
}

}  // namespace gamebox::ui
