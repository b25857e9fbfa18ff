// The top-level window: its frame, geometry, icon, background and messages.
#include <algorithm>

#include "ui/backends/win32/win32_internal.h"
#include "ui/controls/drag_rule.h"

namespace gamebox::ui::win32 {

// Creates the native window and its controls from a template, and turns window messages into calls
// on `events_`. TopLevelProc ties the HWND to its object while the window is being created, and
// HandleTopLevel then handles its messages. Rectangles are kept in logical pixels and converted
// with `dpi_`, so a change of dpi rebuilds fonts, pictures and layout from the same logical
// values. `creating_` and `destroying_` hold back the show, size and move events while Build or
// the destructor runs.
bool Win32Window::Build(Rect rect) {
  DWORD style = WS_CLIPCHILDREN;
  DWORD ex_style = 0;
  switch (tmpl_.frame) {
    case Frame::None: style |= WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX; break;
    case Frame::Sizing: style |= WS_OVERLAPPEDWINDOW; break;
    case Frame::ToolWindow:
      style |= WS_CAPTION | WS_SYSMENU;
      ex_style |= WS_EX_TOOLWINDOW;
      break;
  }
  // WS_EX_APPWINDOW gives even a frameless popup a taskbar button. A tool window gets none,
  // whatever `taskbar_button` says.
  if (tmpl_.taskbar_button && tmpl_.frame != Frame::ToolWindow) ex_style |= WS_EX_APPWINDOW;
  if (!tmpl_.taskbar_button) ex_style |= WS_EX_TOOLWINDOW;
  // Laid out at the system's dpi first; a window that lands on a screen of another dpi
  // is given its place again at that one.
  dpi_ = backend_.dpi().ForSystem();
  const auto at = [&](int dpi) {
    return OuterToPhysical(rect, dpi, backend_.dpi().Frame(style, ex_style, kStandardDpi),
                           backend_.dpi().Frame(style, ex_style, dpi));
  };
  const Rect first = at(dpi_);
  hwnd_ = CreateWindowExW(ex_style, kTopLevelClass, Utf8ToWide(tmpl_.caption_utf8).c_str(), style, first.left,
                          first.top, first.width, first.height, nullptr, nullptr, backend_.instance(), this);
  if (!hwnd_) return false;
  backend_.AddWindow(this);
  // `dpi_` is set before Move, because PhysicalOuter converts with it.
  if (const int dpi = backend_.dpi().ForWindow(hwnd_); dpi != dpi_) {
    dpi_ = dpi;
    Move(rect);
  }
  background_ = backend_.PictureFor(tmpl_.background_image, dpi_);

  // Controls on the window first, then those inside picture boxes (their parents exist then).
  for (const ControlTemplate& t : tmpl_.controls) {
    // Each Control is allocated on its own, so pointers to it stay valid while the vector grows.
    auto c = std::make_unique<Control>();
    c->window = this;
    c->tmpl = &t;
    c->rect = t.rect;
    c->link_caption = platform::Utf8ToGbk(t.text_utf8);
    c->link_address = t.address;
    c->button = PictureButtonState(
        ButtonPictures{t.hover != ImageId::None, t.pressed != ImageId::None, t.disabled != ImageId::None});
    controls_.push_back(std::move(c));
  }
  // No control has a window yet, so this pass makes the fonts but sends no WM_SETFONT.
  MakeFonts();
  // Both passes count every control, so an id is the place in `controls_` plus 1 in either pass.
  // With three controls, the second inside a picture box, this pass creates 1 and 3 and the next
  // one 2.
  int id = 1;
  for (auto& c : controls_) {
    if (c->tmpl->parent.empty()) CreateControl(*c, hwnd_, id);
    ++id;
  }
  id = 1;
  for (auto& c : controls_) {
    if (!c->tmpl->parent.empty()) {
      Control* parent = Find(c->tmpl->parent);
      // A parent that is unknown or has no window yet is replaced by the top-level window, so a
      // parent that is itself nested must come before its children in the template.
      CreateControl(*c, parent && parent->hwnd ? parent->hwnd : hwnd_, id);
    }
    ++id;
  }
  StackControls();
  creating_ = false;
  return true;
}

// The order matters: `destroying_` is set first so that DestroyWindow raises no events, tray icons
// are removed while `hwnd_` still names the window, and fonts and icons are freed once no window
// uses them. `hwnd_` is already null if the system destroyed the window earlier.
Win32Window::~Win32Window() {
  destroying_ = true;
  backend_.RemoveWindow(this);
  RemoveAllTrayIcons();
  UnregisterAllHotkeys();
  for (auto& c : controls_) {
    c->animation.reset();
    if (c->browser) {
      // The backend keeps plain pointers to browsers, so this one leaves its list before it is
      // deleted.
      backend_.RemoveBrowser(c->browser.get());
      c->browser.reset();
    }
  }
  if (hwnd_) DestroyWindow(hwnd_);
  for (auto& c : controls_) {
    if (c->own_font) DeleteObject(c->own_font);
  }
  if (gui_font_) DeleteObject(gui_font_);
  if (big_icon_) DestroyIcon(big_icon_);
  if (small_icon_) DestroyIcon(small_icon_);
}

// Reads the styles from the live window, since SetBorderStyle can change them after Build.
FrameInsets Win32Window::FrameAt(int dpi) const {
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE));
  const auto ex_style = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE));
  return backend_.dpi().Frame(style, ex_style, dpi);
}

Rect Win32Window::PhysicalOuter(const Rect& logical) const {
  // A rectangle that came from GetRect goes back to the exact pixels it was read from, so reading
  // and restoring a position does not shift it by rounding.
  if (auto reported = reported_.PhysicalOf(logical)) return *reported;
  // A window asked to cover its screen covers it to the pixel, whatever the rounding.
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &info)) {
    const Rect screen{info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right - info.rcMonitor.left,
                      info.rcMonitor.bottom - info.rcMonitor.top};
    // At 150 %, a 1920 × 1080 screen at the origin is 1280 × 720 in logical pixels; a request for
    // exactly that rectangle gets the whole screen, with no frame added.
    if (ToLogical(screen, dpi_) == logical) return screen;
  }
  return OuterToPhysical(logical, dpi_, FrameAt(kStandardDpi), FrameAt(dpi_));
}

Rect Win32Window::GetRect() const {
  RECT r{};
  GetWindowRect(hwnd_, &r);
  const Rect physical{r.left, r.top, r.right - r.left, r.bottom - r.top};
  const Rect logical = OuterToLogical(physical, dpi_, FrameAt(kStandardDpi), FrameAt(dpi_));
  reported_.Remember(logical, physical);
  return logical;
}

void Win32Window::Move(const Rect& rect) {
  const Rect physical = PhysicalOuter(rect);
  MoveWindow(hwnd_, physical.left, physical.top, physical.width, physical.height, TRUE);
}

void Win32Window::MakeFonts() {
  // The stock GUI font is made for the system's dpi: the same face at the window's.
  LOGFONTW gui{};
  if (GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof gui, &gui) == sizeof gui) {
    // The height goes from the system's dpi to logical and on to the window's: -18 at a system
    // scale of 150 % is -12 logical, and -24 on a 200 % screen.
    gui.lfHeight = ToPhysical(ToLogical(gui.lfHeight, backend_.dpi().ForSystem()), dpi_);
    if (HFONT font = CreateFontIndirectW(&gui)) {
      if (gui_font_) DeleteObject(gui_font_);
      gui_font_ = font;
    }
  }
  for (auto& c : controls_) {
    const ControlTemplate& t = *c->tmpl;
    // A button holds the font's handle, so it must be given the new one in the same call that
    // deletes the old.
    if (t.kind == ControlKind::PushButton && c->hwnd) {
      SendMessageW(c->hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(GuiFont()), TRUE);
    }
    if (t.kind != ControlKind::Label || t.font.family_utf8.empty()) continue;
    // A negative height asks GDI for a character height rather than a cell height: 12 at 150 %
    // becomes -18. A template height of 0 or less passes 0, GDI's default size.
    HFONT font = CreateFontW(t.font.height > 0 ? -ToPhysical(t.font.height, dpi_) : 0, 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                             FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, Utf8ToWide(t.font.family_utf8).c_str());
    if (!font) continue;
    if (c->own_font) DeleteObject(c->own_font);
    c->own_font = font;
  }
}

void Win32Window::LayOutControls() {
  for (auto& c : controls_) {
    if (!c->hwnd) continue;
    // `c->rect` stays logical and is converted afresh each time, so repeated moves between screens
    // add up no rounding.
    const Rect r = ToPhysical(c->rect, dpi_);
    SetWindowPos(c->hwnd, nullptr, r.left, r.top, r.width, r.height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// `dpi_` must change before SetWindowPos, which sends WM_SIZE and WM_MOVE before it returns: a
// listener that calls GetRect then gets an answer at the new dpi. The remembered rectangles belong
// to the old dpi and are dropped first.
void Win32Window::DpiChanged(int dpi, const RECT& suggested) {
  dpi_ = dpi;
  reported_.Clear();
  for (auto& c : controls_) c->animation.reset();  // it plays the pictures of the old dpi
  SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  MakeFonts();
  background_ = backend_.PictureFor(tmpl_.background_image, dpi_);
  for (auto& c : controls_) LoadPictures(*c);
  LayOutControls();
  RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void Win32Window::SetBorderStyle(int border) {
  LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE);
  if (border == kBorderNone) {
    // WS_OVERLAPPEDWINDOW includes the system menu and minimize box, so both are put back after it
    // is cleared.
    style = (style & ~static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW)) | WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX;
  } else {
    style = (style & ~static_cast<LONG_PTR>(WS_POPUP)) | WS_OVERLAPPEDWINDOW;
  }
  SetWindowLongPtrW(hwnd_, GWL_STYLE, style);
  // Windows applies changed frame styles only on SWP_FRAMECHANGED; the zeros are ignored because
  // of SWP_NOMOVE and SWP_NOSIZE.
  SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void Win32Window::SetIcon(std::span<const std::uint8_t> ico_file) {
  HICON big = IconFromFile(ico_file, backend_.dpi().Metric(SM_CXICON, dpi_));
  HICON small = IconFromFile(ico_file, backend_.dpi().Metric(SM_CXSMICON, dpi_));
  if (big) SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  if (small) SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
  // WM_SETICON leaves ownership with the caller, so the former icon is destroyed here, after the
  // window has its replacement. A size that could not be made keeps its former icon.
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
  // The logical size is stored even without a native control, and LayOutControls uses it after a
  // dpi change.
  c->rect.width = size.width;
  c->rect.height = size.height;
  if (c->hwnd) {
    const Size physical = ToPhysical(size, Point{c->rect.left, c->rect.top}, dpi_);
    SetWindowPos(c->hwnd, nullptr, 0, 0, physical.width, physical.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void Win32Window::PaintWindowBackground(HDC dc) {
  RECT area{};
  GetClientRect(hwnd_, &area);
  FillColor(dc, area, ToColorRef(tmpl_.background));
  // A zero width or height would keep the tiling loops from ever advancing. A 128 × 128 image in a
  // 300 × 200 client area is drawn six times, at x 0, 128, 256 and y 0, 128.
  if (background_ && background_->width > 0 && background_->height > 0) {
    for (int y = 0; y < area.bottom; y += background_->height) {
      for (int x = 0; x < area.right; x += background_->width) {
        DrawFrame(dc, *background_, 0, x, y, 0, 0, false);
      }
    }
  }
}

LRESULT Win32Window::HandleTopLevel(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NCHITTEST: {
      const LRESULT hit = DefWindowProcW(hwnd_, message, wparam, lparam);
      // HTCAPTION makes Windows treat the press as one on the title bar and move the window. Hits
      // on the frame keep their own codes.
      if (hit == HTCLIENT && PressDragsWindow(tmpl_, PressTarget{true, ControlKind::PictureBox})) return HTCAPTION;
      return hit;
    }
    case WM_ERASEBKGND: PaintWindowBackground(reinterpret_cast<HDC>(wparam)); return 1;
    case WM_CLOSE:
      // The core decides, and destroys the window itself when it agrees.
      if (!destroying_) events_.CloseRequested(CloseReason::Request);
      // Passing the message on to DefWindowProcW would destroy the window whatever the core
      // answered.
      return 0;
    // A window already being destroyed agrees without asking the core.
    case WM_QUERYENDSESSION: return destroying_ || events_.CloseRequested(CloseReason::EndSession) ? TRUE : FALSE;
    case WM_SHOWWINDOW:
      if (!creating_ && !destroying_) events_.VisibilityChanged(wparam != FALSE);
      break;
    case WM_SIZE:
      if (!creating_ && !destroying_) events_.SizeChanged();
      break;
    case WM_MOVE:
      if (!creating_ && !destroying_) events_.PositionChanged();
      break;
    case WM_DPICHANGED:
      // Moved to a screen of another scale: the system's suggested rectangle, then a new layout.
      DpiChanged(LOWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
      return 0;
    case WM_HOTKEY: events_.HotkeyPressed(static_cast<int>(wparam)); return 0;
    case kTrayCallbackMessage: events_.TrayNotification(LOWORD(lparam)); return 0;
    case WM_COMMAND:
      // BN_CLICKED is 0, as is the high word of a menu command; only a control's notification also
      // carries a window handle in `lparam`.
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
      // This is the last message: clearing the pointer cuts the HWND off from the object, and the
      // null `hwnd_` keeps the destructor from destroying the window twice.
      SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
      hwnd_ = nullptr;
      return 0;
    default: break;
  }
  return DefWindowProcW(hwnd_, message, wparam, lparam);
}

LRESULT CALLBACK Win32Window::TopLevelProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* self = static_cast<Win32Window*>(create->lpCreateParams);
    // Set here because messages arrive before CreateWindowExW returns, and HandleTopLevel passes
    // `hwnd_` on to DefWindowProcW.
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Some messages come before WM_NCCREATE, when no object is attached yet.
  if (!self) return DefWindowProcW(hwnd, message, wparam, lparam);
  return self->HandleTopLevel(message, wparam, lparam);
}

}  // namespace gamebox::ui::win32
