#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cwchar>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/win32/undef_windows_macros.h"
#include "platform/codepage.h"
#include "ui/backends/win32/win32_backend.h"
#include "ui/backends/win32/win32_images.h"
#include "ui/browser/win32_web_browser.h"
#include "ui/controls/drag_rule.h"
#include "ui/controls/hyperlink_state.h"
#include "ui/controls/picture_button_state.h"
#include "ui/resources/resources.h"

namespace gamebox::ui::win32 {
namespace {

// The private message a tray icon reports its mouse messages with.
constexpr UINT kTrayCallbackMessage = 0x8064;
// Posted to the message window: run one posted task, or just wake the loop.
constexpr UINT kRunPostedTask = WM_APP + 1;
constexpr UINT kWakeLoop = WM_APP + 2;

// The system cursors by number: the IDC_ names are the narrow ("A") forms in this build.
const wchar_t* const kArrowCursor = MAKEINTRESOURCEW(32512);
const wchar_t* const kHandCursor = MAKEINTRESOURCEW(32649);

constexpr const wchar_t* kTopLevelClass = L"GameboxWindow";
constexpr const wchar_t* kControlClass = L"GameboxControl";
constexpr const wchar_t* kBrowserClass = L"GameboxBrowserHost";
constexpr const wchar_t* kMessageClass = L"GameboxMessages";

std::wstring Utf8ToWide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(n, 0)), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

COLORREF ToColorRef(const Color& c) { return c.system ? GetSysColor(COLOR_BTNFACE) : RGB(c.r, c.g, c.b); }

void FillColor(HDC dc, const RECT& area, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &area, brush);
  DeleteObject(brush);
}

int ShowCommandCode(ShowCommand command) {
  switch (command) {
    case ShowCommand::Hide: return SW_HIDE;
    case ShowCommand::Show: return SW_SHOW;
    case ShowCommand::ShowNormal: return SW_SHOWNORMAL;
    case ShowCommand::Minimize: return SW_MINIMIZE;
    case ShowCommand::ShowMaximized: return SW_SHOWMAXIMIZED;
    case ShowCommand::Restore: return SW_RESTORE;
  }
  return SW_SHOW;
}

// Paints through a memory bitmap so that a control never flickers.
class BufferedPaint {
 public:
  BufferedPaint(HDC target, const RECT& area) : target_(target), area_(area) {
    dc_ = CreateCompatibleDC(target);
    bitmap_ = CreateCompatibleBitmap(target, std::max<LONG>(area.right, 1), std::max<LONG>(area.bottom, 1));
    old_ = SelectObject(dc_, bitmap_);
  }
  ~BufferedPaint() {
    BitBlt(target_, 0, 0, area_.right, area_.bottom, dc_, 0, 0, SRCCOPY);
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }

 private:
  HDC target_;
  RECT area_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

class Win32Backend;
class Win32Window;

// Plays an animated picture in its box on a thread of its own, so the animation goes
// on while the user-interface thread is busy (the splash's sleep).
class Animation {
 public:
  Animation(HWND box, std::shared_ptr<Picture> picture, COLORREF background, bool stretch)
      : box_(box), picture_(std::move(picture)), background_(background), stretch_(stretch) {}
  ~Animation() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  Animation(const Animation&) = delete;
  Animation& operator=(const Animation&) = delete;

  void StartOnce() {
    if (thread_.joinable() || picture_->frames.size() < 2) return;
    thread_ = std::thread([this] { Play(); });
  }
  std::size_t frame() const { return frame_.load(); }

  void Draw(HDC dc, std::size_t frame) const {
    RECT area{};
    GetClientRect(box_, &area);
    BufferedPaint buffer(dc, area);
    FillColor(buffer.dc(), area, background_);
    DrawFrame(buffer.dc(), *picture_, frame, 0, 0, area.right, area.bottom, stretch_);
  }

 private:
  void Play() {
    std::unique_lock lock(mutex_);
    for (;;) {
      const std::size_t current = frame_.load();
      const auto delay = std::chrono::milliseconds(picture_->frames[current].delay_ms);
      if (wake_.wait_for(lock, delay, [this] { return stop_; })) return;
      const std::size_t next = (current + 1) % picture_->frames.size();
      if (next == 0 && !picture_->repeats) return;
      frame_ = next;
      if (HDC dc = GetDC(box_)) {
        Draw(dc, next);
        ReleaseDC(box_, dc);
      }
    }
  }

  HWND box_;
  std::shared_ptr<Picture> picture_;
  COLORREF background_;
  bool stretch_;
  std::atomic<std::size_t> frame_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

struct Control {
  Win32Window* window = nullptr;
  const ControlTemplate* tmpl = nullptr;  // the templates live for the whole run
  HWND hwnd = nullptr;
  Rect rect;
  std::shared_ptr<Picture> pictures[4];  // normal, hover, pressed, disabled
  PictureButtonState button;
  HyperlinkState link;
  std::string link_address, link_caption;  // GBK
  HFONT own_font = nullptr;
  std::unique_ptr<WebBrowserHost> browser;
  std::unique_ptr<Animation> animation;
};

class Win32Backend final : public WindowBackend {
 public:
  explicit Win32Backend(HINSTANCE instance);
  ~Win32Backend() override;

  std::unique_ptr<NativeWindow> CreateWindow(const WindowTemplate& tmpl, Rect rect, WindowEvents& events) override;
  Size ScreenSize() override { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }
  Rect WorkArea(const Rect& around) override {
    // The monitor that holds most of the rectangle; the taskbar is left out of rcWork.
    const RECT r{around.left, around.top, around.left + around.width, around.top + around.height};
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(MonitorFromRect(&r, MONITOR_DEFAULTTOPRIMARY), &info)) return {};
    return {info.rcWork.left, info.rcWork.top, info.rcWork.right - info.rcWork.left,
            info.rcWork.bottom - info.rcWork.top};
  }
  Point CursorPos() override {
    POINT p{};
    GetCursorPos(&p);
    return {p.x, p.y};
  }
  MessageBoxAnswer MessageBox(const std::string& text, const std::string& caption, MessageBoxKind kind) override {
    const UINT flags = kind == MessageBoxKind::Confirm ? (MB_OKCANCEL | MB_DEFBUTTON2 | MB_TASKMODAL)
                                                       : (MB_OK | MB_TASKMODAL);
    const int answer = MessageBoxW(nullptr, platform::GbkToWide(text).c_str(),
                                   platform::GbkToWide(caption).c_str(), flags);
    return answer == IDOK ? MessageBoxAnswer::Ok : MessageBoxAnswer::Cancel;
  }
  void RunLoop() override;
  void Quit() override {
    quit_ = true;
    PostMessageW(messages_, kWakeLoop, 0, 0);
  }
  void RunNestedLoop(const std::function<bool()>& done) override;
  void Post(std::function<void()> task) override {
    {
      std::lock_guard lock(tasks_mutex_);
      tasks_.push_back(std::move(task));
    }
    PostMessageW(messages_, kRunPostedTask, 0, 0);
  }
  void Sleep(int milliseconds) override { ::Sleep(static_cast<DWORD>(std::max(milliseconds, 0))); }
  NativeHandle FindTopLevelWindow(const std::string& caption) override {
    return reinterpret_cast<NativeHandle>(FindWindowW(nullptr, platform::GbkToWide(caption).c_str()));
  }
  void ShowWindow(NativeHandle window, ShowCommand command) override {
    ::ShowWindow(reinterpret_cast<HWND>(window), ShowCommandCode(command));
  }
  void ExitProcess(int code) override { ::ExitProcess(static_cast<UINT>(code)); }

  HINSTANCE instance() const { return instance_; }
  std::shared_ptr<Picture> PictureFor(ImageId id);
  void AddWindow(Win32Window* w) { windows_.insert(w); }
  void RemoveWindow(Win32Window* w) { windows_.erase(w); }
  Win32Window* WindowOf(HWND root) const;
  void AddBrowser(WebBrowserHost* b) { browsers_.push_back(b); }
  void RemoveBrowser(WebBrowserHost* b) { browsers_.erase(std::remove(browsers_.begin(), browsers_.end(), b), browsers_.end()); }

 private:
  static LRESULT CALLBACK MessageProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  void RunOnePostedTask();
  // Keyboard messages go to the browser control first; an unused Esc asks the window to close.
  void Process(MSG& message);

  HINSTANCE instance_;
  HWND messages_ = nullptr;
  bool quit_ = false;
  std::mutex tasks_mutex_;
  std::deque<std::function<void()>> tasks_;
  std::map<ImageId, std::shared_ptr<Picture>> pictures_;
  std::set<Win32Window*> windows_;
  std::vector<WebBrowserHost*> browsers_;
};

class Win32Window final : public NativeWindow {
 public:
  Win32Window(Win32Backend& backend, const WindowTemplate& tmpl, WindowEvents& events)
      : backend_(backend), tmpl_(tmpl), events_(events) {}
  ~Win32Window() override;
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  bool Build(Rect rect);
  const WindowTemplate& tmpl() const { return tmpl_; }
  WindowEvents& events() { return events_; }
  HWND hwnd() const { return hwnd_; }

  NativeHandle Handle() const override { return reinterpret_cast<NativeHandle>(hwnd_); }
  void SetCaption(const std::string& caption) override {
    SetWindowTextW(hwnd_, platform::GbkToWide(caption).c_str());
  }
  std::string Caption() const override {
    const int length = GetWindowTextLengthW(hwnd_);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(hwnd_, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(got, 0)));
    return platform::WideToGbk(text);
  }
  Rect GetRect() const override {
    RECT r{};
    GetWindowRect(hwnd_, &r);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
  }
  void Move(const Rect& rect) override { MoveWindow(hwnd_, rect.left, rect.top, rect.width, rect.height, TRUE); }
  void Show(ShowCommand command) override {
    ::ShowWindow(hwnd_, ShowCommandCode(command));
    // Painted at once: the splash is shown right before the thread sleeps.
    if (command != ShowCommand::Hide) UpdateWindow(hwnd_);
  }
  bool IsVisible() const override { return IsWindowVisible(hwnd_) != FALSE; }
  bool IsMinimized() const override { return IsIconic(hwnd_) != FALSE; }
  bool IsMaximized() const override { return IsZoomed(hwnd_) != FALSE; }
  void Activate() override {
    SetActiveWindow(hwnd_);
    SetForegroundWindow(hwnd_);
  }
  void SetEnabled(bool enabled) override { EnableWindow(hwnd_, enabled ? TRUE : FALSE); }
  bool IsEnabled() const override { return IsWindowEnabled(hwnd_) != FALSE; }
  void SetBorderStyle(int style) override;
  void SetIcon(std::span<const std::uint8_t> ico_file) override;

  void SetControlSize(std::string_view control, Size size) override;
  Size ControlSize(std::string_view control) const override {
    const Control* c = Find(control);
    return c ? Size{c->rect.width, c->rect.height} : Size{};
  }
  void SetLinkAddress(std::string_view control, const std::string& address) override {
    if (Control* c = Find(control)) {
      c->link_address = address;
      if (c->hwnd) InvalidateRect(c->hwnd, nullptr, FALSE);
    }
  }
  std::string LinkAddress(std::string_view control) const override {
    const Control* c = Find(control);
    return c ? c->link_address : std::string();
  }
  void SetLinkCaption(std::string_view control, const std::string& caption) override {
    if (Control* c = Find(control)) {
      c->link_caption = caption;
      if (c->hwnd) InvalidateRect(c->hwnd, nullptr, FALSE);
    }
  }
  BrowserView* Browser(std::string_view control) override {
    Control* c = Find(control);
    return c ? c->browser.get() : nullptr;
  }

  bool RegisterHotkey(int id, int modifiers, int virtual_key) override {
    const UINT mods = (modifiers & kModifierControl) ? MOD_CONTROL : 0;
    if (!RegisterHotKey(hwnd_, id, mods, static_cast<UINT>(virtual_key))) return false;
    hotkeys_.insert(id);
    return true;
  }
  void UnregisterHotkey(int id) override {
    UnregisterHotKey(hwnd_, id);
    hotkeys_.erase(id);
  }

  void SetTrayIcon(int id, std::span<const std::uint8_t> ico_file, const std::string& tip) override;
  void RemoveTrayIcon(int id) override;
  void TrackPopupMenu(std::string_view menu, Point at) override;

  static LRESULT CALLBACK TopLevelProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK ControlProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK BrowserHostProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

 private:
  Control* Find(std::string_view name) const {
    for (const auto& c : controls_) {
      if (c->tmpl->name == name) return c.get();
    }
    return nullptr;
  }
  Control* FindByHandle(HWND hwnd) const {
    for (const auto& c : controls_) {
      if (c->hwnd == hwnd) return c.get();
    }
    return nullptr;
  }
  void CreateControl(Control& c, HWND parent, int id);
  void StackControls();
  LRESULT HandleTopLevel(UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT HandleControl(Control& c, UINT message, WPARAM wparam, LPARAM lparam);
  void PaintWindowBackground(HDC dc);
  void PaintControl(Control& c, HDC dc);
  void UpdateButtonCapture(Control& c);

  Win32Backend& backend_;
  const WindowTemplate& tmpl_;
  WindowEvents& events_;
  HWND hwnd_ = nullptr;
  bool creating_ = true;
  bool destroying_ = false;
  std::vector<std::unique_ptr<Control>> controls_;
  std::shared_ptr<Picture> background_;
  std::set<int> hotkeys_;
  std::map<int, HICON> tray_icons_;
  HICON big_icon_ = nullptr, small_icon_ = nullptr;
};

// ---- Backend -------------------------------------------------------------------

Win32Backend::Win32Backend(HINSTANCE instance) : instance_(instance) {
  const int big = GetSystemMetrics(SM_CXICON), small = GetSystemMetrics(SM_CXSMICON);
  WNDCLASSEXW top{};
  top.cbSize = sizeof top;
  top.style = CS_DBLCLKS;
  top.lpfnWndProc = &Win32Window::TopLevelProc;
  top.hInstance = instance;
  top.hCursor = LoadCursorW(nullptr, kArrowCursor);
  top.hIcon = static_cast<HICON>(LoadImageW(instance, L"DEFAULT_ICON", IMAGE_ICON, big, big, 0));
  top.hIconSm = static_cast<HICON>(LoadImageW(instance, L"DEFAULT_ICON", IMAGE_ICON, small, small, 0));
  top.lpszClassName = kTopLevelClass;
  RegisterClassExW(&top);

  WNDCLASSEXW control{};
  control.cbSize = sizeof control;
  control.lpfnWndProc = &Win32Window::ControlProc;
  control.hInstance = instance;
  control.hCursor = LoadCursorW(nullptr, kArrowCursor);
  control.lpszClassName = kControlClass;
  RegisterClassExW(&control);

  WNDCLASSEXW browser{};
  browser.cbSize = sizeof browser;
  browser.lpfnWndProc = &Win32Window::BrowserHostProc;
  browser.hInstance = instance;
  browser.hCursor = LoadCursorW(nullptr, kArrowCursor);
  browser.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  browser.lpszClassName = kBrowserClass;
  RegisterClassExW(&browser);

  WNDCLASSEXW messages{};
  messages.cbSize = sizeof messages;
  messages.lpfnWndProc = &Win32Backend::MessageProc;
  messages.hInstance = instance;
  messages.lpszClassName = kMessageClass;
  RegisterClassExW(&messages);
  messages_ = CreateWindowExW(0, kMessageClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
  SetWindowLongPtrW(messages_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

  UseCurrentBrowserStandards();
}

Win32Backend::~Win32Backend() {
  if (messages_) DestroyWindow(messages_);
}

std::unique_ptr<NativeWindow> Win32Backend::CreateWindow(const WindowTemplate& tmpl, Rect rect,
                                                         WindowEvents& events) {
  auto window = std::make_unique<Win32Window>(*this, tmpl, events);
  if (!window->Build(rect)) return nullptr;
  return window;
}

std::shared_ptr<Picture> Win32Backend::PictureFor(ImageId id) {
  if (id == ImageId::None) return nullptr;
  auto it = pictures_.find(id);
  if (it != pictures_.end()) return it->second;
  std::shared_ptr<Picture> picture = DecodePicture(ImageBytes(id));
  pictures_[id] = picture;
  return picture;
}

Win32Window* Win32Backend::WindowOf(HWND root) const {
  for (Win32Window* w : windows_) {
    if (w->hwnd() == root) return w;
  }
  return nullptr;
}

LRESULT CALLBACK Win32Backend::MessageProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<Win32Backend*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self && message == kRunPostedTask) {
    self->RunOnePostedTask();
    return 0;
  }
  if (message == kWakeLoop) return 0;
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

void Win32Backend::RunOnePostedTask() {
  std::function<void()> task;
  {
    std::lock_guard lock(tasks_mutex_);
    if (tasks_.empty()) return;
    task = std::move(tasks_.front());
    tasks_.pop_front();
  }
  task();
}

void Win32Backend::Process(MSG& message) {
  if (message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST) {
    for (WebBrowserHost* browser : browsers_) {
      HWND container = browser->container();
      if (message.hwnd == container || IsChild(container, message.hwnd)) {
        if (browser->TranslateAccelerator(message)) return;
        break;
      }
    }
    // Tab moves among the window's Tab stops (push buttons; the browser's own Tab went to it above).
    if (message.message == WM_KEYDOWN && message.wParam == VK_TAB && message.hwnd) {
      HWND root = GetAncestor(message.hwnd, GA_ROOT);
      if (WindowOf(root)) {
        const BOOL backwards = GetKeyState(VK_SHIFT) < 0;
        if (HWND next = GetNextDlgTabItem(root, message.hwnd == root ? nullptr : message.hwnd, backwards)) {
          SetFocus(next);
        }
        return;
      }
    }
    if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE && message.hwnd) {
      HWND root = GetAncestor(message.hwnd, GA_ROOT);
      if (Win32Window* window = WindowOf(root); window && window->tmpl().esc_closes) {
        SendMessageW(root, WM_CLOSE, 0, 0);
        return;
      }
    }
  }
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

void Win32Backend::RunLoop() {
  quit_ = false;
  MSG message;
  while (!quit_) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) break;
    Process(message);
  }
}

void Win32Backend::RunNestedLoop(const std::function<bool()>& done) {
  MSG message;
  while (!done()) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) {
      PostQuitMessage(static_cast<int>(message.wParam));  // the outer loop ends too
      return;
    }
    Process(message);
  }
}

// ---- Window ----------------------------------------------------------------------

bool Win32Window::Build(Rect rect) {
  DWORD style = WS_CLIPCHILDREN;
  DWORD ex_style = 0;
  switch (tmpl_.frame) {
    case Frame::None:
      style |= WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX;
      break;
    case Frame::Sizing:
      style |= WS_OVERLAPPEDWINDOW;
      break;
    case Frame::ToolWindow:
      style |= WS_CAPTION | WS_SYSMENU;
      ex_style |= WS_EX_TOOLWINDOW;
      break;
  }
  if (tmpl_.taskbar_button && tmpl_.frame != Frame::ToolWindow) ex_style |= WS_EX_APPWINDOW;
  if (!tmpl_.taskbar_button) ex_style |= WS_EX_TOOLWINDOW;
  background_ = backend_.PictureFor(tmpl_.background_image);
  hwnd_ = CreateWindowExW(ex_style, kTopLevelClass, Utf8ToWide(tmpl_.caption_utf8).c_str(), style, rect.left,
                          rect.top, rect.width, rect.height, nullptr, nullptr, backend_.instance(), this);
  if (!hwnd_) return false;
  backend_.AddWindow(this);

  // Controls on the window first, then those inside picture boxes (their parents exist then).
  for (const ControlTemplate& t : tmpl_.controls) {
    auto c = std::make_unique<Control>();
    c->window = this;
    c->tmpl = &t;
    c->rect = t.rect;
    c->link_caption = platform::Utf8ToGbk(t.text_utf8);
    c->link_address = t.address;
    c->button = PictureButtonState(ButtonPictures{t.hover != ImageId::None, t.pressed != ImageId::None,
                                                  t.disabled != ImageId::None});
    controls_.push_back(std::move(c));
  }
  int id = 1;
  for (auto& c : controls_) {
    if (c->tmpl->parent.empty()) CreateControl(*c, hwnd_, id);
    ++id;
  }
  id = 1;
  for (auto& c : controls_) {
    if (!c->tmpl->parent.empty()) {
      Control* parent = Find(c->tmpl->parent);
      CreateControl(*c, parent && parent->hwnd ? parent->hwnd : hwnd_, id);
    }
    ++id;
  }
  StackControls();
  creating_ = false;
  return true;
}

void Win32Window::CreateControl(Control& c, HWND parent, int id) {
  const ControlTemplate& t = *c.tmpl;
  const DWORD visible = t.visible ? WS_VISIBLE : 0;
  const DWORD child = WS_CHILD | WS_CLIPSIBLINGS | visible;
  auto* menu_id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(id));
  switch (t.kind) {
    case ControlKind::Volume:
      return;  // no window: the mixer binding lives in the core
    case ControlKind::PushButton:
      c.hwnd = CreateWindowExW(0, L"BUTTON", Utf8ToWide(t.text_utf8).c_str(),
                               child | WS_TABSTOP | BS_PUSHBUTTON | BS_MULTILINE | BS_CENTER | BS_VCENTER, t.rect.left,
                               t.rect.top, t.rect.width, t.rect.height, parent, menu_id, backend_.instance(), nullptr);
      SendMessageW(c.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
      return;
    case ControlKind::Browser: {
      c.hwnd = CreateWindowExW(0, kBrowserClass, L"", child | WS_CLIPCHILDREN | WS_TABSTOP, t.rect.left, t.rect.top,
                               t.rect.width, t.rect.height, parent, menu_id, backend_.instance(), nullptr);
      SetWindowLongPtrW(c.hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&c));
      const std::string name = t.name;
      WindowEvents* events = &events_;
      c.browser = WebBrowserHost::Create(
          c.hwnd, BrowserCallbacks{
                      [events, name](const std::string& target) { return events->BrowserNavigating(name, target); },
                      [events, name](const std::string& title) { events->BrowserTitleChanged(name, title); },
                      [events, name] { return events->BrowserNewWindow(name); }});
      if (c.browser) backend_.AddBrowser(c.browser.get());
      return;
    }
    default:
      break;
  }
  c.hwnd = CreateWindowExW(0, kControlClass, L"", child, t.rect.left, t.rect.top, t.rect.width, t.rect.height, parent,
                           menu_id, backend_.instance(), nullptr);
  SetWindowLongPtrW(c.hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&c));
  c.pictures[0] = backend_.PictureFor(t.picture);
  c.pictures[1] = backend_.PictureFor(t.hover);
  c.pictures[2] = backend_.PictureFor(t.pressed);
  c.pictures[3] = backend_.PictureFor(t.disabled);
  if (t.kind == ControlKind::PictureBox && t.animate && c.pictures[0] && c.pictures[0]->frames.size() > 1) {
    c.animation = std::make_unique<Animation>(c.hwnd, c.pictures[0], ToColorRef(t.background), t.stretch);
  }
  if (t.kind == ControlKind::Label && !t.font.family_utf8.empty()) {
    c.own_font = CreateFontW(t.font.height > 0 ? -t.font.height : 0, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, Utf8ToWide(t.font.family_utf8).c_str());
  }
}

void Win32Window::StackControls() {
  // Among the controls of one parent the first of the template lies on top.
  std::map<HWND, HWND> above;  // parent -> the last control placed
  for (auto& c : controls_) {
    if (!c->hwnd) continue;
    HWND parent = GetParent(c->hwnd);
    auto it = above.find(parent);
    HWND after = it == above.end() ? HWND_TOP : it->second;
    SetWindowPos(c->hwnd, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    above[parent] = c->hwnd;
  }
}

Win32Window::~Win32Window() {
  destroying_ = true;
  backend_.RemoveWindow(this);
  for (auto& [id, icon] : tray_icons_) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = hwnd_;
    data.uID = static_cast<UINT>(id);
    Shell_NotifyIconW(NIM_DELETE, &data);
    DestroyIcon(icon);
  }
  for (int id : hotkeys_) UnregisterHotKey(hwnd_, id);
  for (auto& c : controls_) {
    c->animation.reset();
    if (c->browser) {
      backend_.RemoveBrowser(c->browser.get());
      c->browser.reset();
    }
  }
  if (hwnd_) DestroyWindow(hwnd_);
  for (auto& c : controls_) {
    if (c->own_font) DeleteObject(c->own_font);
  }
  if (big_icon_) DestroyIcon(big_icon_);
  if (small_icon_) DestroyIcon(small_icon_);
}

void Win32Window::SetBorderStyle(int border) {
  LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE);
  if (border == kBorderNone) {
    style = (style & ~static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW)) | WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX;
  } else {
    style = (style & ~static_cast<LONG_PTR>(WS_POPUP)) | WS_OVERLAPPEDWINDOW;
  }
  SetWindowLongPtrW(hwnd_, GWL_STYLE, style);
  SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void Win32Window::SetIcon(std::span<const std::uint8_t> ico_file) {
  HICON big = IconFromFile(ico_file, GetSystemMetrics(SM_CXICON));
  HICON small = IconFromFile(ico_file, GetSystemMetrics(SM_CXSMICON));
  if (big) SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  if (small) SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
  if (big) {
    if (big_icon_) DestroyIcon(big_icon_);
    big_icon_ = big;
  }
  if (small) {
    if (small_icon_) DestroyIcon(small_icon_);
    small_icon_ = small;
  }
}

void Win32Window::SetControlSize(std::string_view control, Size size) {
  Control* c = Find(control);
  if (!c) return;
  c->rect.width = size.width;
  c->rect.height = size.height;
  if (c->hwnd) {
    SetWindowPos(c->hwnd, nullptr, 0, 0, size.width, size.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void Win32Window::SetTrayIcon(int id, std::span<const std::uint8_t> ico_file, const std::string& tip) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = hwnd_;
  data.uID = static_cast<UINT>(id);
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kTrayCallbackMessage;
  data.hIcon = IconFromFile(ico_file, GetSystemMetrics(SM_CXSMICON));
  const std::wstring wide_tip = platform::GbkToWide(tip);
  wcsncpy(data.szTip, wide_tip.c_str(), std::size(data.szTip) - 1);
  auto it = tray_icons_.find(id);
  if (it == tray_icons_.end()) {
    Shell_NotifyIconW(NIM_ADD, &data);
    tray_icons_[id] = data.hIcon;
  } else {
    Shell_NotifyIconW(NIM_MODIFY, &data);
    if (it->second) DestroyIcon(it->second);
    it->second = data.hIcon;
  }
}

void Win32Window::RemoveTrayIcon(int id) {
  auto it = tray_icons_.find(id);
  if (it == tray_icons_.end()) return;
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = hwnd_;
  data.uID = static_cast<UINT>(id);
  Shell_NotifyIconW(NIM_DELETE, &data);
  if (it->second) DestroyIcon(it->second);
  tray_icons_.erase(it);
}

void Win32Window::TrackPopupMenu(std::string_view menu, Point at) {
  const MenuTemplate* found = nullptr;
  for (const auto& m : tmpl_.menus) {
    if (m.name == menu) found = &m;
  }
  if (!found) return;
  HMENU popup = CreatePopupMenu();
  for (std::size_t i = 0; i < found->items_utf8.size(); ++i) {
    AppendMenuW(popup, MF_STRING, i + 1, Utf8ToWide(found->items_utf8[i]).c_str());
  }
  const std::string name = found->name;
  const int chosen = static_cast<int>(::TrackPopupMenu(
      popup, TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, 0, hwnd_,
      nullptr));
  DestroyMenu(popup);
  if (chosen > 0) events_.MenuItemChosen(name, chosen - 1);
}

void Win32Window::PaintWindowBackground(HDC dc) {
  RECT area{};
  GetClientRect(hwnd_, &area);
  FillColor(dc, area, ToColorRef(tmpl_.background));
  if (background_ && background_->width > 0 && background_->height > 0) {
    for (int y = 0; y < area.bottom; y += background_->height) {
      for (int x = 0; x < area.right; x += background_->width) {
        DrawFrame(dc, *background_, 0, x, y, 0, 0, false);
      }
    }
  }
}

void Win32Window::PaintControl(Control& c, HDC target) {
  RECT area{};
  GetClientRect(c.hwnd, &area);
  const ControlTemplate& t = *c.tmpl;
  if (c.animation) {
    c.animation->Draw(target, c.animation->frame());
    c.animation->StartOnce();
    return;
  }
  BufferedPaint buffer(target, area);
  HDC dc = buffer.dc();
  switch (t.kind) {
    case ControlKind::PictureBox:
      FillColor(dc, area, ToColorRef(t.background));
      if (c.pictures[0]) DrawFrame(dc, *c.pictures[0], 0, 0, 0, area.right, area.bottom, t.stretch);
      break;
    case ControlKind::PictureButton: {
      FillColor(dc, area, RGB(0, 0, 0));
      const auto which = static_cast<std::size_t>(c.button.Picture());
      const auto& picture = c.pictures[which] ? c.pictures[which] : c.pictures[0];
      if (picture) DrawFrame(dc, *picture, 0, 0, 0, 0, 0, false);
      break;
    }
    case ControlKind::Hyperlink: {
      FillColor(dc, area, ToColorRef(t.background));
      const std::wstring text = platform::GbkToWide(HyperlinkText(c.link_caption, c.link_address));
      HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, ToColorRef(c.link.TextColor()));
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area,
                DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
      SelectObject(dc, old);
      break;
    }
    case ControlKind::Label: {
      FillColor(dc, area, ToColorRef(t.background));
      const std::wstring text = Utf8ToWide(t.text_utf8);
      HGDIOBJ old = SelectObject(dc, c.own_font ? static_cast<HGDIOBJ>(c.own_font) : GetStockObject(DEFAULT_GUI_FONT));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, ToColorRef(t.text_color));
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area,
                (t.word_wrap ? DT_WORDBREAK : DT_SINGLELINE) | DT_LEFT | DT_NOPREFIX);
      SelectObject(dc, old);
      break;
    }
    default:
      break;
  }
}

void Win32Window::UpdateButtonCapture(Control& c) {
  const bool want = c.button.CapturesMouse();
  const bool have = GetCapture() == c.hwnd;
  if (want && !have) SetCapture(c.hwnd);
  if (!want && have) ReleaseCapture();
}

LRESULT Win32Window::HandleControl(Control& c, UINT message, WPARAM wparam, LPARAM lparam) {
  const ControlTemplate& t = *c.tmpl;
  auto inside = [&] {
    RECT area{};
    GetClientRect(c.hwnd, &area);
    POINT p{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
    return PtInRect(&area, p) != FALSE;
  };
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(c.hwnd, &paint);
      PaintControl(c, dc);
      EndPaint(c.hwnd, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_SETCURSOR:
      if (t.kind == ControlKind::Hyperlink) {
        SetCursor(LoadCursorW(nullptr, kHandCursor));
        return TRUE;
      }
      break;
    case WM_MOUSEMOVE:
      if (t.kind == ControlKind::PictureButton) {
        const auto before = c.button.Picture();
        c.button.PointerMoved(inside());
        UpdateButtonCapture(c);
        if (c.button.Picture() != before) InvalidateRect(c.hwnd, nullptr, FALSE);
      } else if (t.kind == ControlKind::Hyperlink) {
        const bool over = inside();
        if (over && !c.link.PointerOver()) {
          c.link.PointerEntered();
          SetCapture(c.hwnd);
          InvalidateRect(c.hwnd, nullptr, FALSE);
        } else if (!over && c.link.PointerOver()) {
          c.link.PointerLeft();
          if (GetCapture() == c.hwnd) ReleaseCapture();
          InvalidateRect(c.hwnd, nullptr, FALSE);
        }
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (PressDragsWindow(tmpl_, PressTarget{false, t.kind})) {
        ReleaseCapture();
        SendMessageW(hwnd_, WM_NCLBUTTONDOWN, HTCAPTION, 0);
        return 0;
      }
      if (t.kind == ControlKind::PictureButton) {
        c.button.LeftDown(inside());
        UpdateButtonCapture(c);
        InvalidateRect(c.hwnd, nullptr, FALSE);
      } else if (t.kind == ControlKind::Hyperlink) {
        HWND self = c.hwnd;
        const bool opened = events_.HyperlinkPressed(t.name);
        if (IsWindow(self)) {
          c.link.Pressed(opened);
          InvalidateRect(self, nullptr, FALSE);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      if (t.kind == ControlKind::PictureButton) {
        const bool click = c.button.LeftUp(inside());
        UpdateButtonCapture(c);
        InvalidateRect(c.hwnd, nullptr, FALSE);
        if (click) events_.Clicked(t.name);
      }
      return 0;
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lparam) != c.hwnd) {
        if (t.kind == ControlKind::PictureButton && c.button.Picture() != ButtonPicture::Normal) {
          c.button.PointerLeft();
          InvalidateRect(c.hwnd, nullptr, FALSE);
        } else if (t.kind == ControlKind::Hyperlink && c.link.PointerOver()) {
          c.link.PointerLeft();
          InvalidateRect(c.hwnd, nullptr, FALSE);
        }
      }
      return 0;
    case WM_ENABLE:
      c.button.SetEnabled(wparam != FALSE);
      InvalidateRect(c.hwnd, nullptr, FALSE);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(c.hwnd, message, wparam, lparam);
}

LRESULT Win32Window::HandleTopLevel(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NCHITTEST: {
      const LRESULT hit = DefWindowProcW(hwnd_, message, wparam, lparam);
      if (hit == HTCLIENT && PressDragsWindow(tmpl_, PressTarget{true, ControlKind::PictureBox})) return HTCAPTION;
      return hit;
    }
    case WM_ERASEBKGND:
      PaintWindowBackground(reinterpret_cast<HDC>(wparam));
      return 1;
    case WM_CLOSE:
      // The core decides, and destroys the window itself when it agrees.
      if (!destroying_) events_.CloseRequested(CloseReason::Request);
      return 0;
    case WM_QUERYENDSESSION:
      return destroying_ || events_.CloseRequested(CloseReason::EndSession) ? TRUE : FALSE;
    case WM_SHOWWINDOW:
      if (!creating_ && !destroying_) events_.VisibilityChanged(wparam != FALSE);
      break;
    case WM_SIZE:
      if (!creating_ && !destroying_) events_.SizeChanged();
      break;
    case WM_MOVE:
      if (!creating_ && !destroying_) events_.PositionChanged();
      break;
    case WM_HOTKEY:
      events_.HotkeyPressed(static_cast<int>(wparam));
      return 0;
    case kTrayCallbackMessage:
      events_.TrayNotification(LOWORD(lparam));
      return 0;
    case WM_COMMAND:
      if (HIWORD(wparam) == BN_CLICKED && lparam != 0) {
        if (Control* c = FindByHandle(reinterpret_cast<HWND>(lparam))) events_.Clicked(c->tmpl->name);
        return 0;
      }
      break;
    case WM_DESTROY:
      if (!destroying_) {
        // Destroyed behind the core's back (the session ends): the core lets the window go.
        destroying_ = true;
        events_.NativeDestroyed();
      }
      break;
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
      hwnd_ = nullptr;
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, message, wparam, lparam);
}

LRESULT CALLBACK Win32Window::TopLevelProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* self = static_cast<Win32Window*>(create->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, message, wparam, lparam);
  return self->HandleTopLevel(message, wparam, lparam);
}

LRESULT CALLBACK Win32Window::ControlProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* c = reinterpret_cast<Control*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!c || !c->window) return DefWindowProcW(hwnd, message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }
  return c->window->HandleControl(*c, message, wparam, lparam);
}

LRESULT CALLBACK Win32Window::BrowserHostProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* c = reinterpret_cast<Control*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (c && message == WM_SIZE && c->browser) c->browser->FitToContainer();
  if (message == WM_NCDESTROY) SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace

std::unique_ptr<WindowBackend> CreateWin32Backend(HINSTANCE instance) {
  return std::make_unique<Win32Backend>(instance);
}

}  // namespace gamebox::ui::win32
