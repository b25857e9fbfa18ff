// The backend object: window classes, the message loop, posted tasks and the
// pictures shared by all windows.
#include "ui/backends/win32/win32_backend.h"

#include <algorithm>

#include "platform/diagnostics.h"
#include "ui/backends/win32/dpi_scaling.h"
#include "ui/backends/win32/win32_internal.h"
#include "ui/resources/resources.h"

namespace gamebox::ui::win32 {

std::wstring Utf8ToWide(std::string_view utf8) {
  // MultiByteToWideChar treats a length of zero as an error, so empty text is answered here.
  if (utf8.empty()) return {};
  // The first call only measures. With an explicit length the count holds no terminator, so the
  // string gets exactly n characters; a failure gives 0 and an empty result.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(n, 0)), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

// A system colour ignores r, g and b and is read afresh at each call, so it follows a change of
// the user's colours.
COLORREF ToColorRef(const Color& c) { return c.system ? GetSysColor(COLOR_BTNFACE) : RGB(c.r, c.g, c.b); }

void FillColor(HDC dc, const RECT& area, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &area, brush);
  // GDI handles are limited per process; a brush left behind at each fill would use them up.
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
  // Reached only by a value outside the enum.
  return SW_SHOW;
}

namespace {

// One window class of the program's: its procedure and name, with the arrow cursor.
WNDCLASSEXW ClassFor(HINSTANCE instance, WNDPROC procedure, const wchar_t* name) {
  WNDCLASSEXW c{};
  c.cbSize = sizeof c;
  c.lpfnWndProc = procedure;
  c.hInstance = instance;
  c.hCursor = LoadCursorW(nullptr, kArrowCursor);
  c.lpszClassName = name;
  return c;
}

}  // namespace

// Registers the four window classes, then makes the message-only window, whose class must exist by
// then. The browser setting is written here too, before a window of this backend can start a
// browser.
Win32Backend::Win32Backend(HINSTANCE instance) : instance_(instance) {
  const int big = GetSystemMetrics(SM_CXICON), small = GetSystemMetrics(SM_CXSMICON);
  WNDCLASSEXW top = ClassFor(instance, &Win32Window::TopLevelProc, kTopLevelClass);
  // Without this style Windows sends no double-click messages to the class.
  top.style = CS_DBLCLKS;
  top.hIcon = static_cast<HICON>(LoadImageW(instance, L"DEFAULT_ICON", IMAGE_ICON, big, big, 0));
  top.hIconSm = static_cast<HICON>(LoadImageW(instance, L"DEFAULT_ICON", IMAGE_ICON, small, small, 0));
  RegisterClassExW(&top);

  const WNDCLASSEXW control = ClassFor(instance, &Win32Window::ControlProc, kControlClass);
  RegisterClassExW(&control);

  WNDCLASSEXW browser = ClassFor(instance, &Win32Window::BrowserHostProc, kBrowserClass);
  browser.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  RegisterClassExW(&browser);

  WNDCLASSEXW messages = ClassFor(instance, &Win32Backend::MessageProc, kMessageClass);
  messages.hCursor = nullptr;  // never shown
  RegisterClassExW(&messages);
  messages_ = CreateWindowExW(0, kMessageClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
  // Until this is set, MessageProc finds no object and leaves the messages of creation to
  // DefWindowProcW. The window keeps this address, so the backend must stay where it is.
  SetWindowLongPtrW(messages_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

  UseCurrentBrowserStandards();
}

Win32Backend::~Win32Backend() {
  // DestroyWindow works only on the thread that created the window, so the backend must end on the
  // thread that made it.
  if (messages_) DestroyWindow(messages_);
}

std::unique_ptr<NativeWindow> Win32Backend::CreateWindow(const WindowTemplate& tmpl, Rect rect, WindowEvents& events) {
  auto window = std::make_unique<Win32Window>(*this, tmpl, events);
  // A window that fails to build is destroyed here, and the caller gets null.
  if (!window->Build(rect)) return nullptr;
  return window;
}

// Decodes a picture and scales it once for each id, dpi and drawn size, then shares the result
// among the windows. A drawn size with a zero or negative side means the picture's natural size at
// that dpi.
std::shared_ptr<Picture> Win32Backend::PictureFor(ImageId id, int dpi, Size drawn) {
  if (id == ImageId::None) return nullptr;
  const auto key = std::make_tuple(id, dpi, drawn.width, drawn.height);
  auto it = pictures_.find(key);
  if (it != pictures_.end()) return it->second;
  int set = PictureSetFor(dpi);
  std::unique_ptr<Picture> decoded = set == 2 ? DecodePicture(ImageBytesAtTwice(id)) : nullptr;
  if (!decoded) {
    // The set must follow the art really decoded. An 811-pixel-wide picture at 144 dpi is drawn
    // 1217 wide as set 1; counted as set 2 it would be halved and come out at 609.
    set = 1;
    decoded = DecodePicture(ImageBytes(id));
  }
  std::shared_ptr<Picture> picture;
  if (decoded) {
    const Size natural = PictureSizeAt(Size{decoded->width, decoded->height}, set, dpi);
    const Size size = drawn.width > 0 && drawn.height > 0 ? drawn : natural;
    if (size.width == decoded->width && size.height == decoded->height) {
      picture = std::move(decoded);
    } else if (std::unique_ptr<Picture> scaled = ScalePicture(*decoded, size.width, size.height)) {
      picture = std::move(scaled);
    } else {
      platform::Diagnose("a picture could not be scaled for the screen; it is drawn as it is");
      picture = std::move(decoded);
    }
  }
  // A null result is kept as well, so a picture that cannot be decoded is not tried again at each
  // request.
  pictures_[key] = picture;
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
  // Does no work itself: its arrival makes GetMessageW return, so a waiting loop tests its end
  // condition again.
  if (message == kWakeLoop) return 0;
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// Runs one task per message, in posting order. The task is taken out under the lock but run after
// it is released, so it may post further tasks without a deadlock.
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

// Offers a key first to the browser that holds the focus, then to Tab and Esc handling, and only
// then dispatches it normally. In another order Tab would leave a web page instead of moving among
// its links.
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
        // With the focus on the window itself there is no current control, and null starts the
        // search from the beginning.
        if (HWND next = GetNextDlgTabItem(root, message.hwnd == root ? nullptr : message.hwnd, backwards)) {
          SetFocus(next);
        }
        // Tab ends here even when no stop was found. Windows the backend does not list fall
        // through to normal dispatch.
        return;
      }
    }
    if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE && message.hwnd) {
      HWND root = GetAncestor(message.hwnd, GA_ROOT);
      if (Win32Window* window = WindowOf(root); window && window->tmpl().esc_closes) {
        // Goes through the window's own WM_CLOSE handling instead of destroying it directly.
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
  // The flag is looked at only between messages, so after it is set a message must still arrive to
  // end the wait.
  while (!quit_) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    // 0 is WM_QUIT and -1 an error; both end the loop.
    if (got <= 0) break;
    Process(message);
  }
}

void Win32Backend::ShowMessageBoxes(bool shown) {
  if (shown) {
    for (HWND box : hidden_boxes_) {
      // A box may have been closed while it was hidden, so its handle is tested first.
      if (IsWindow(box)) ::ShowWindow(box, SW_SHOW);
    }
    hidden_boxes_.clear();
    return;
  }
  // A message box is a dialog-class top-level window of this thread; MessageBoxW gives
  // no other handle to it. The program's own windows have classes of their own.
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM data) -> BOOL {
        wchar_t class_name[16] = {};
        GetClassNameW(window, class_name, 16);
        // Only visible boxes are taken, so a second call to hide does not list a box twice, and a
        // box hidden by others is not shown later.
        if (std::wstring_view(class_name) == L"#32770" && IsWindowVisible(window)) {
          ::ShowWindow(window, SW_HIDE);
          reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&hidden_boxes_));
}

// Handles messages until done() holds, which is tested before each wait, so it returns at once if
// it already does. GetMessageW takes WM_QUIT off the queue, hence the new post for the outer loop.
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

std::unique_ptr<WindowBackend> CreateBackend(HINSTANCE instance) { return std::make_unique<Win32Backend>(instance); }

}  // namespace gamebox::ui::win32
