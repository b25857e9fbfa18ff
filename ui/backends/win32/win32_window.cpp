// The top-level window: its frame, geometry, icon, background and messages.
#include <algorithm>

#include "ui/backends/win32/win32_internal.h"
#include "ui/controls/drag_rule.h"

namespace gamebox::ui::win32 {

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
  if (tmpl_.taskbar_button && tmpl_.frame != Frame::ToolWindow) ex_style |= WS_EX_APPWINDOW;
  if (!tmpl_.taskbar_button) ex_style |= WS_EX_TOOLWINDOW;
  background_ = backend_.PictureFor(tmpl_.background_image);
  hwnd_ = CreateWindowExW(ex_style, kTopLevelClass, Utf8ToWide(tmpl_.caption_utf8).c_str(), style, rect.left, rect.top,
                          rect.width, rect.height, nullptr, nullptr, backend_.instance(), this);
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
    c->button = PictureButtonState(
        ButtonPictures{t.hover != ImageId::None, t.pressed != ImageId::None, t.disabled != ImageId::None});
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

Win32Window::~Win32Window() {
  destroying_ = true;
  backend_.RemoveWindow(this);
  RemoveAllTrayIcons();
  UnregisterAllHotkeys();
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

LRESULT Win32Window::HandleTopLevel(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NCHITTEST: {
      const LRESULT hit = DefWindowProcW(hwnd_, message, wparam, lparam);
      if (hit == HTCLIENT && PressDragsWindow(tmpl_, PressTarget{true, ControlKind::PictureBox})) return HTCAPTION;
      return hit;
    }
    case WM_ERASEBKGND: PaintWindowBackground(reinterpret_cast<HDC>(wparam)); return 1;
    case WM_CLOSE:
      // The core decides, and destroys the window itself when it agrees.
      if (!destroying_) events_.CloseRequested(CloseReason::Request);
      return 0;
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
    case WM_HOTKEY: events_.HotkeyPressed(static_cast<int>(wparam)); return 0;
    case kTrayCallbackMessage: events_.TrayNotification(LOWORD(lparam)); return 0;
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
    default: break;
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

}  // namespace gamebox::ui::win32
