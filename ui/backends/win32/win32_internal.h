// The Win32 backend's own pieces, shared by its source files only: the window
// classes and messages, the backend, the window and its controls.
#pragma once

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/win32/undef_windows_macros.h"

#include "platform/codepage.h"
#include "ui/backends/win32/dpi_scaling.h"
#include "ui/backends/win32/win32_browser.h"
#include "ui/backends/win32/win32_dpi.h"
#include "ui/backends/win32/win32_images.h"
#include "ui/controls/hyperlink_state.h"
#include "ui/controls/picture_button_state.h"
#include "ui/windows/backend.h"

namespace gamebox::ui::win32 {

// The private message a tray icon reports its mouse messages with.
inline constexpr UINT kTrayCallbackMessage = 0x8064;
// Posted to the message window: run one posted task, or just wake the loop.
inline constexpr UINT kRunPostedTask = WM_APP + 1;
inline constexpr UINT kWakeLoop = WM_APP + 2;

// The system cursors by number: the IDC_ names are the narrow ("A") forms in this build.
inline const wchar_t* const kArrowCursor = MAKEINTRESOURCEW(32512);
inline const wchar_t* const kHandCursor = MAKEINTRESOURCEW(32649);

inline constexpr const wchar_t* kTopLevelClass = L"GameboxWindow";
inline constexpr const wchar_t* kControlClass = L"GameboxControl";
inline constexpr const wchar_t* kBrowserClass = L"GameboxBrowserHost";
inline constexpr const wchar_t* kMessageClass = L"GameboxMessages";

std::wstring Utf8ToWide(std::string_view utf8);
COLORREF ToColorRef(const Color& c);
void FillColor(HDC dc, const RECT& area, COLORREF color);
int ShowCommandCode(ShowCommand command);

class Win32Backend;
class Win32Window;

// Plays an animated picture in its box on a thread of its own, so the animation goes
// on while the user-interface thread is busy (the splash's sleep).
class Animation {
 public:
  Animation(HWND box, std::shared_ptr<Picture> picture, COLORREF background, bool stretch)
      : box_(box), picture_(std::move(picture)), background_(background), stretch_(stretch) {}
  ~Animation();
  Animation(const Animation&) = delete;
  Animation& operator=(const Animation&) = delete;

  void StartOnce();
  std::size_t frame() const { return frame_.load(); }
  void Draw(HDC dc, std::size_t frame) const;

 private:
  void Play();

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

// One control of a window and what the backend keeps for it.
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
  // The screen's geometry in logical pixels, at the system's dpi (the primary screen's).
  Size ScreenSize() override {
    const Rect screen =
        ToLogical(Rect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, dpi_.ForSystem());
    return {screen.width, screen.height};
  }
  Rect WorkArea(const Rect& around) override {
    // The monitor that holds most of the rectangle; the taskbar is left out of rcWork.
    const Rect physical = ToPhysical(around, dpi_.ForSystem());
    const RECT r{physical.left, physical.top, physical.left + physical.width, physical.top + physical.height};
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(MonitorFromRect(&r, MONITOR_DEFAULTTOPRIMARY), &info)) return {};
    return ToLogical(Rect{info.rcWork.left, info.rcWork.top, info.rcWork.right - info.rcWork.left,
                          info.rcWork.bottom - info.rcWork.top},
                     dpi_.ForSystem());
  }
  Point CursorPos() override {
    POINT p{};
    GetCursorPos(&p);
    return {ToLogical(static_cast<int>(p.x), dpi_.ForSystem()), ToLogical(static_cast<int>(p.y), dpi_.ForSystem())};
  }
  MessageBoxAnswer MessageBox(const std::string& text, const std::string& caption, MessageBoxKind kind) override {
    const UINT flags =
        kind == MessageBoxKind::Confirm ? (MB_OKCANCEL | MB_DEFBUTTON2 | MB_TASKMODAL) : (MB_OK | MB_TASKMODAL);
    const int answer =
        MessageBoxW(nullptr, platform::GbkToWide(text).c_str(), platform::GbkToWide(caption).c_str(), flags);
    return answer == IDOK ? MessageBoxAnswer::Ok : MessageBoxAnswer::Cancel;
  }
  void ShowMessageBoxes(bool shown) override;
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
  // The taskbar's notification area is always there.
  bool TrayAvailable() override { return true; }
  void ExitProcess(int code) override { ::ExitProcess(static_cast<UINT>(code)); }

  HINSTANCE instance() const { return instance_; }
  const DpiFunctions& dpi() const { return dpi_; }
  // An image at `dpi`: from the twice-size set from 150 % on, drawn at its logical size
  // scaled, or at `drawn` physical pixels (a stretched picture box) when that is given.
  std::shared_ptr<Picture> PictureFor(ImageId id, int dpi, Size drawn = {});
  void AddWindow(Win32Window* w) { windows_.insert(w); }
  void RemoveWindow(Win32Window* w) { windows_.erase(w); }
  Win32Window* WindowOf(HWND root) const;
  void AddBrowser(WebBrowserHost* b) { browsers_.push_back(b); }
  void RemoveBrowser(WebBrowserHost* b) {
    browsers_.erase(std::remove(browsers_.begin(), browsers_.end(), b), browsers_.end());
  }

 private:
  static LRESULT CALLBACK MessageProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  void RunOnePostedTask();
  // Keyboard messages go to the browser control first; an unused Esc asks the window to close.
  void Process(MSG& message);

  HINSTANCE instance_;
  DpiFunctions dpi_;
  HWND messages_ = nullptr;
  bool quit_ = false;
  std::vector<HWND> hidden_boxes_;  // message boxes ShowMessageBoxes(false) took off the screen
  std::mutex tasks_mutex_;
  std::deque<std::function<void()>> tasks_;
  std::map<std::tuple<ImageId, int, int, int>, std::shared_ptr<Picture>> pictures_;  // id, dpi, drawn size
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
  void SetCaption(const std::string& caption) override { SetWindowTextW(hwnd_, platform::GbkToWide(caption).c_str()); }
  std::string Caption() const override {
    const int length = GetWindowTextLengthW(hwnd_);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(hwnd_, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(got, 0)));
    return platform::WideToGbk(text);
  }
  // In logical pixels: the client area scales with the window's dpi, the frame is the system's.
  Rect GetRect() const override;
  void Move(const Rect& rect) override;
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

  bool RegisterHotkey(int id, int modifiers, int virtual_key) override;
  void UnregisterHotkey(int id) override;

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
  // The window's frame at `dpi` for its current styles.
  FrameInsets FrameAt(int dpi) const;
  Rect PhysicalOuter(const Rect& logical) const;
  // Fonts, pictures and control rectangles at the window's dpi (at creation and after a
  // move to a screen of another scale).
  void MakeFonts();
  void LoadPictures(Control& c);
  void LayOutControls();
  void DpiChanged(int dpi, const RECT& suggested);
  HFONT GuiFont() const { return gui_font_ ? gui_font_ : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }
  LRESULT HandleTopLevel(UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT HandleControl(Control& c, UINT message, WPARAM wparam, LPARAM lparam);
  void PaintWindowBackground(HDC dc);
  void PaintControl(Control& c, HDC dc);
  void UpdateButtonCapture(Control& c);
  void UnregisterAllHotkeys();
  void RemoveAllTrayIcons();

  Win32Backend& backend_;
  const WindowTemplate& tmpl_;
  WindowEvents& events_;
  HWND hwnd_ = nullptr;
  int dpi_ = kStandardDpi;
  mutable ReportedRects reported_;  // GetRect's answers, for the moves that hand them back
  HFONT gui_font_ = nullptr;        // the system's GUI font at the window's dpi
  bool creating_ = true;
  bool destroying_ = false;
  std::vector<std::unique_ptr<Control>> controls_;
  std::shared_ptr<Picture> background_;
  std::set<int> hotkeys_;
  std::map<int, HICON> tray_icons_;
  HICON big_icon_ = nullptr, small_icon_ = nullptr;
};

}  // namespace gamebox::ui::win32
