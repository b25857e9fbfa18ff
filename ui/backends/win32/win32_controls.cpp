// The child controls: creation from the template, stacking, painting, the mouse rules
// of picture buttons and hyperlinks, animated pictures, and the browser's container.
#include <algorithm>
#include <chrono>

#include "ui/backends/win32/win32_internal.h"
#include "ui/controls/drag_rule.h"

namespace gamebox::ui::win32 {
namespace {

// Paints through a memory bitmap so that a control never flickers.
class BufferedPaint {
 public:
  // The buffer covers the area from 0,0 to right,bottom, so the area must start at the origin, as
  // client rectangles do. The bitmap is made from the target, because a new memory context holds a
  // monochrome one. An empty area still gets a 1 by 1 bitmap.
  BufferedPaint(HDC target, const RECT& area) : target_(target), area_(area) {
    dc_ = CreateCompatibleDC(target);
    bitmap_ = CreateCompatibleBitmap(target, std::max<LONG>(area.right, 1), std::max<LONG>(area.bottom, 1));
    old_ = SelectObject(dc_, bitmap_);
  }
  // The finished picture reaches the target only here, so drawing must end before the object's
  // scope does. The bitmap is copied while still selected, then deselected, because a selected
  // bitmap cannot be deleted.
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

}  // namespace

// The flag is set under the mutex so that Play cannot miss it between testing it and falling
// asleep. The join keeps the box and the picture in place until the last draw is over.
Animation::~Animation() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void Animation::StartOnce() {
  // The thread stays joinable after Play has returned, so a later paint does not start a finished
  // animation again. With fewer than two frames there is nothing to play.
  if (thread_.joinable() || picture_->frames.size() < 2) return;
  thread_ = std::thread([this] { Play(); });
}

void Animation::Draw(HDC dc, std::size_t frame) const {
  RECT area{};
  GetClientRect(box_, &area);
  BufferedPaint buffer(dc, area);
  FillColor(buffer.dc(), area, background_);
  DrawFrame(buffer.dc(), *picture_, frame, 0, 0, area.right, area.bottom, stretch_);
}

void Animation::Play() {
  std::unique_lock lock(mutex_);
  for (;;) {
    const std::size_t current = frame_.load();
    const auto delay = std::chrono::milliseconds(picture_->frames[current].delay_ms);
    // The wait gives up the mutex while it sleeps and returns true as soon as a stop is asked for;
    // a timeout means that the current frame's time is over.
    if (wake_.wait_for(lock, delay, [this] { return stop_; })) return;
    // With three frames the index runs 0, 1, 2 and then (2 + 1) % 3 = 0. A picture that does not
    // repeat ends there with frame_ still 2, so later paints keep showing its last frame.
    const std::size_t next = (current + 1) % picture_->frames.size();
    if (next == 0 && !picture_->repeats) return;
    // Stored before drawing, so that a WM_PAINT handled meanwhile on the window's thread already
    // shows the new frame.
    frame_ = next;
    if (HDC dc = GetDC(box_)) {
      Draw(dc, next);
      ReleaseDC(box_, dc);
    }
  }
}

// The window's user data gets the address of `c`, so the Control must not move in memory while its
// window lives. Messages sent during CreateWindowExW come before that address is set and get the
// default handling. The system's push button gets no address, since it paints and tracks the mouse
// itself.
void Win32Window::CreateControl(Control& c, HWND parent, int id) {
  const ControlTemplate& t = *c.tmpl;
  const DWORD visible = t.visible ? WS_VISIBLE : 0;
  const DWORD child = WS_CHILD | WS_CLIPSIBLINGS | visible;
  auto* menu_id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(id));
  const Rect r = ToPhysical(c.rect, dpi_);
  switch (t.kind) {
    case ControlKind::Volume: return;  // no window: the mixer binding lives in the core
    case ControlKind::PushButton:
      c.hwnd = CreateWindowExW(0, L"BUTTON", Utf8ToWide(t.text_utf8).c_str(),
                               child | WS_TABSTOP | BS_PUSHBUTTON | BS_MULTILINE | BS_CENTER | BS_VCENTER, r.left,
                               r.top, r.width, r.height, parent, menu_id, backend_.instance(), nullptr);
      SendMessageW(c.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(GuiFont()), FALSE);
      return;
    case ControlKind::Browser: {
      c.hwnd = CreateWindowExW(0, kBrowserClass, L"", child | WS_CLIPCHILDREN | WS_TABSTOP, r.left, r.top, r.width,
                               r.height, parent, menu_id, backend_.instance(), nullptr);
      SetWindowLongPtrW(c.hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&c));
      // The container must exist first, as the browser is created inside it. On failure c.browser
      // stays null and the container remains as an empty box.
      c.browser = WebBrowserHost::Create(c.hwnd, events_, t.name);
      if (c.browser) backend_.AddBrowser(c.browser.get());
      return;
    }
    default: break;
  }
  c.hwnd = CreateWindowExW(0, kControlClass, L"", child, r.left, r.top, r.width, r.height, parent, menu_id,
                           backend_.instance(), nullptr);
  SetWindowLongPtrW(c.hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&c));
  LoadPictures(c);
}

void Win32Window::LoadPictures(Control& c) {
  const ControlTemplate& t = *c.tmpl;
  if (!c.hwnd || (t.kind != ControlKind::PictureBox && t.kind != ControlKind::PictureButton)) return;
  // A stretched picture is made at its box's size, so that no stretch of the system's draws it.
  const Rect r = ToPhysical(c.rect, dpi_);
  const Size drawn = t.stretch ? Size{r.width, r.height} : Size{};
  // The order matters: PaintControl uses the button's state number as the index into this array,
  // and slot 0 stands in for a missing picture.
  c.pictures[0] = backend_.PictureFor(t.picture, dpi_, drawn);
  c.pictures[1] = backend_.PictureFor(t.hover, dpi_, drawn);
  c.pictures[2] = backend_.PictureFor(t.pressed, dpi_, drawn);
  c.pictures[3] = backend_.PictureFor(t.disabled, dpi_, drawn);
  // Dropping the old animation joins its thread, so two threads never draw into the same box after
  // a reload.
  c.animation.reset();
  if (t.kind == ControlKind::PictureBox && t.animate && c.pictures[0] && c.pictures[0]->frames.size() > 1) {
    c.animation = std::make_unique<Animation>(c.hwnd, c.pictures[0], ToColorRef(t.background), t.stretch);
  }
}

// Each window is placed directly below the one before it: for A, B, C, A goes to the top, B below
// A and C below B. Parents are tracked apart because stacking order exists only among siblings.
// Controls without a window are skipped.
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

void Win32Window::PaintControl(Control& c, HDC target) {
  RECT area{};
  GetClientRect(c.hwnd, &area);
  const ControlTemplate& t = *c.tmpl;
  // An animation draws through its own buffer, so this branch comes before the one below is made.
  // The current frame is painted before the thread starts, which gives the first frame its full
  // delay on screen.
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
      // Without stretching the picture keeps its own size and the width and height arguments are
      // ignored, hence the zeros.
      if (picture) DrawFrame(dc, *picture, 0, 0, 0, 0, 0, false);
      break;
    }
    case ControlKind::Hyperlink: {
      FillColor(dc, area, ToColorRef(t.background));
      const std::wstring text = platform::GbkToWide(HyperlinkText(c.link_caption, c.link_address));
      HGDIOBJ old = SelectObject(dc, GuiFont());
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
      HGDIOBJ old = SelectObject(dc, c.own_font ? c.own_font : GuiFont());
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, ToColorRef(t.text_color));
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area,
                (t.word_wrap ? DT_WORDBREAK : DT_SINGLELINE) | DT_LEFT | DT_NOPREFIX);
      SelectObject(dc, old);
      break;
    }
    default: break;
  }
}

// Brings the mouse capture in line with the button's state; call it after each change of that
// state. Capture is released only when this control holds it, so another window's capture is left
// alone. ReleaseCapture sends WM_CAPTURECHANGED at once, which re-enters HandleControl before this
// returns.
void Win32Window::UpdateButtonCapture(Control& c) {
  const bool want = c.button.CapturesMouse();
  const bool have = GetCapture() == c.hwnd;
  if (want && !have) SetCapture(c.hwnd);
  if (!want && have) ReleaseCapture();
}

LRESULT Win32Window::HandleControl(Control& c, UINT message, WPARAM wparam, LPARAM lparam) {
  const ControlTemplate& t = *c.tmpl;
  // Valid only for mouse messages, whose lparam holds client coordinates. They are signed: with
  // the mouse captured, a pointer left of the control can arrive as 0xFFFB, which is -5.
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
    // Claims the erasing as done: the background is part of the buffered picture, and erasing
    // separately would flicker.
    case WM_ERASEBKGND: return 1;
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
          // Without capture no more moves would arrive once the pointer is outside, and the link
          // would stay highlighted.
          SetCapture(c.hwnd);
          InvalidateRect(c.hwnd, nullptr, FALSE);
        } else if (!over && c.link.PointerOver()) {
          // The link leaves its hover state before the release, so the WM_CAPTURECHANGED sent from
          // within ReleaseCapture finds nothing left to do.
          c.link.PointerLeft();
          if (GetCapture() == c.hwnd) ReleaseCapture();
          InvalidateRect(c.hwnd, nullptr, FALSE);
        }
      }
      return 0;
    case WM_LBUTTONDOWN:
    // The second press of a quick pair can arrive as a double click; handling it as a press keeps
    // both clicks.
    case WM_LBUTTONDBLCLK:
      if (PressDragsWindow(tmpl_, PressTarget{false, t.kind})) {
        // The system's move loop needs the mouse for itself, so capture is given up first. The top
        // window is then told that its title bar was pressed, and moves with the pointer.
        ReleaseCapture();
        SendMessageW(hwnd_, WM_NCLBUTTONDOWN, HTCAPTION, 0);
        return 0;
      }
      if (t.kind == ControlKind::PictureButton) {
        c.button.LeftDown(inside());
        UpdateButtonCapture(c);
        InvalidateRect(c.hwnd, nullptr, FALSE);
      } else if (t.kind == ControlKind::Hyperlink) {
        // The event's handler may destroy this window and its Control, so the handle is copied
        // beforehand and `c` is touched again only if the window still exists.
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
        // The event comes last, after state, capture and repaint are settled, because its handler
        // may close the window; nothing here uses `c` afterwards.
        if (click) events_.Clicked(t.name);
      }
      return 0;
    case WM_CAPTURECHANGED:
      // lparam names the window that gains the capture, null on a plain release. Losing it means
      // no further moves from outside, so the hover or pressed look is dropped now.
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
    default: break;
  }
  return DefWindowProcW(c.hwnd, message, wparam, lparam);
}

LRESULT CALLBACK Win32Window::ControlProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* c = reinterpret_cast<Control*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!c || !c->window) return DefWindowProcW(hwnd, message, wparam, lparam);
  // The last message of a window: the address is cleared so that nothing reaches the Control
  // through this handle any more.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }
  return c->window->HandleControl(*c, message, wparam, lparam);
}

LRESULT CALLBACK Win32Window::BrowserHostProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* c = reinterpret_cast<Control*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // The first WM_SIZE comes during creation, before the user data is set, and c->browser stays
  // null until the control is hosted; both cases are passed over.
  if (c && message == WM_SIZE && c->browser) c->browser->FitToContainer();
  if (message == WM_NCDESTROY) SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace gamebox::ui::win32
