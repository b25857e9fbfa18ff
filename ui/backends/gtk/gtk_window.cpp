// A top-level window built from its template: the frame and its extents, the
// window's geometry, showing and moving with the platform's semantics, and the
// events reported to the core.
#include <algorithm>

#include "platform/codepage.h"
#include "ui/backends/gtk/gtk_internal.h"
#include "ui/resources/resources.h"

namespace gamebox::ui::gtk {
GtkNativeWindow::GtkNativeWindow(GtkBackend& backend, const WindowTemplate& tmpl, Rect rect, WindowEvents& events)
    : backend_(backend), tmpl_(tmpl), events_(events), rect_(rect) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  caption_ = platform::Utf8ToGbk(tmpl.caption_utf8);
  gtk_window_set_title(GTK_WINDOW(window_), tmpl.caption_utf8.c_str());
  switch (tmpl.frame) {
    case Frame::None: gtk_window_set_decorated(GTK_WINDOW(window_), FALSE); break;
    case Frame::Sizing: gtk_window_set_resizable(GTK_WINDOW(window_), TRUE); break;
    case Frame::ToolWindow: gtk_window_set_resizable(GTK_WINDOW(window_), FALSE); break;
  }
  decorated_ = tmpl.frame != Frame::None;
  if (!tmpl.taskbar_button) {
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window_), TRUE);
    gtk_window_set_skip_pager_hint(GTK_WINDOW(window_), TRUE);
  }
  SetIcon(ProgramIconBytes());

  client_ = gtk_layout_new(nullptr, nullptr);
  gtk_container_add(GTK_CONTAINER(window_), client_);
  gtk_widget_add_events(client_, GDK_BUTTON_PRESS_MASK);
  background_ = LoadPicture(tmpl.background_image, gtk_widget_get_scale_factor(window_));
  g_signal_connect(client_, "draw", G_CALLBACK(OnClientDraw), this);
  g_signal_connect(client_, "size-allocate", G_CALLBACK(OnClientAllocate), this);
  ConnectDrag(client_, true, ControlKind::PictureBox);
  gtk_widget_show(client_);

  for (const ControlTemplate& t : tmpl.controls) {
    auto c = std::make_unique<GtkControl>();
    c->owner = this;
    c->tmpl = &t;
    c->size = Size{t.rect.width, t.rect.height};
    c->link_address = t.address;
    c->link_caption = platform::Utf8ToGbk(t.text_utf8);
    c->button = PictureButtonState(
        ButtonPictures{t.hover != ImageId::None, t.pressed != ImageId::None, t.disabled != ImageId::None});
    controls_.push_back(std::move(c));
  }
  for (auto& c : controls_) c->widget = BuildControl(*c);
  // Bottom-most first: among siblings, a later child lies above an earlier one.
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {  // NOLINT(modernize-loop-convert)
    GtkControl& c = **it;
    if (!c.widget) continue;
    GtkWidget* parent = client_;
    if (!c.tmpl->parent.empty()) {
      GtkControl* box = Find(c.tmpl->parent);
      if (box && box->widget && GTK_IS_LAYOUT(box->widget)) parent = box->widget;
    }
    gtk_widget_set_size_request(c.widget, c.size.width, c.size.height);
    gtk_layout_put(GTK_LAYOUT(parent), c.widget, c.tmpl->rect.left, c.tmpl->rect.top);
    if (c.tmpl->visible) gtk_widget_show(c.widget);
  }

  g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKeyPress), this);
  g_signal_connect_after(window_, "key-press-event", G_CALLBACK(OnKeyPressAfter), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(OnConfigureEvent), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(OnWindowStateEvent), this);

  gtk_widget_realize(window_);
  // A small caption with the close box only, and a border that does not resize.
  if (tmpl.frame == Frame::ToolWindow)
    MakeCloseOnlyFrame(window_, backend_.weston() ? WestonQuirks::ToolWindowType() : GDK_WINDOW_TYPE_HINT_UTILITY);
  GdkWindow* gdk_window = gtk_widget_get_window(window_);
  handle_ = static_cast<NativeHandle>(X11WindowId(gdk_window));
  if (decorated_) {
    decorated_extents_ = QueryFrameExtents();
    have_extents_ = true;
  }
  ApplyGeometry(rect);
  backend_.Register(this);
}

GtkNativeWindow::~GtkNativeWindow() {
  destroying_ = true;
  placement_.reset();
  if (recheck_source_) g_source_remove(recheck_source_);
  if (refit_source_) g_source_remove(refit_source_);
  backend_.hotkeys().UnregisterAll(this);
  RemoveTray();
  backend_.Unregister(this);
  for (auto& c : controls_) {
    c->animation.reset();  // before the box's X window goes
    c->browser.reset();
  }
  gtk_widget_destroy(window_);
  // The pictures go with the controls and the window's members, after the widgets.
}

// ---- Geometry ----

GtkNativeWindow::Extents GtkNativeWindow::FrameExtents() const { return decorated_ ? decorated_extents_ : Extents{}; }

GtkNativeWindow::Extents GtkNativeWindow::QueryFrameExtents() {
  int device[4] = {0, 0, 0, 0}, e[4];
  GdkWindow* gdk_window = gtk_widget_get_window(window_);
  QueryX11FrameExtents(gdk_window, device);
  // The window manager speaks device pixels; the toolkit's sizes are logical.
  LogicalFrameExtents(device, gdk_window ? gdk_window_get_scale_factor(gdk_window) : 1, e);
  return Extents{e[0], e[1], e[2], e[3]};
}

bool GtkNativeWindow::FrameExtentsChanged() {
  if (!decorated_) return false;
  GdkWindow* gdk_window = gtk_widget_get_window(window_);
  int device[4], e[4];
  if (!ReadX11FrameExtents(gdk_window, device)) return MeasuredFrameChanged();
  // No frame at all on a decorated window: the one it had while undecorated, not yet replaced.
  if (device[0] == 0 && device[1] == 0 && device[2] == 0 && device[3] == 0) return false;
  LogicalFrameExtents(device, gdk_window_get_scale_factor(gdk_window), e);
  const Extents now{e[0], e[1], e[2], e[3]};
  return TakeFrameExtents(now);
}

bool GtkNativeWindow::TakeFrameExtents(const Extents& now) {
  if (have_extents_ && now == decorated_extents_) return false;
  decorated_extents_ = now;
  have_extents_ = true;
  return true;
}

bool GtkNativeWindow::MeasuredFrameChanged() {
  // No _NET_FRAME_EXTENTS: the frame is what the window manager's frame window adds
  // around the client area.
  GdkWindow* gdk_window = gtk_widget_get_window(window_);
  if (!gtk_widget_get_mapped(window_)) return false;
  GdkRectangle frame;
  gdk_window_get_frame_extents(gdk_window, &frame);
  int x = 0, y = 0;
  gdk_window_get_origin(gdk_window, &x, &y);
  const int w = gdk_window_get_width(gdk_window), h = gdk_window_get_height(gdk_window);
  Extents now{x - frame.x, frame.x + frame.width - x - w, y - frame.y, frame.y + frame.height - y - h};
  // Weston's frame window holds a shadow margin round the visible frame.
  if (const int margin = backend_.weston() ? backend_.weston()->shadow_margin() : 0; margin > 0) {
    now = Extents{now.left - margin, now.right - margin, now.top - margin, now.bottom - margin};
  }
  if (now.left < 0 || now.right < 0 || now.top < 0 || now.bottom < 0) return false;
  if (now.left + now.right + now.top + now.bottom == 0) return false;
  return TakeFrameExtents(now);
}

void GtkNativeWindow::ApplyGeometry(const Rect& outer) {
  const Extents e = FrameExtents();
  const int cw = std::max(1, outer.width - e.left - e.right);
  const int ch = std::max(1, outer.height - e.top - e.bottom);
  if (!gtk_window_get_resizable(GTK_WINDOW(window_))) gtk_widget_set_size_request(client_, cw, ch);
  gtk_window_move(GTK_WINDOW(window_), outer.left, outer.top);
  gtk_window_resize(GTK_WINDOW(window_), cw, ch);
}

Rect GtkNativeWindow::MeasureRect() const {
  GdkWindow* gdk_window = gtk_widget_get_window(window_);
  if (!gdk_window || !gtk_widget_get_mapped(window_)) return rect_;
  GdkRectangle frame;
  gdk_window_get_frame_extents(gdk_window, &frame);
  if (!backend_.weston() || wm_full_screen_) return Rect{frame.x, frame.y, frame.width, frame.height};
  return backend_.weston()->VisibleFrame(gdk_window, decorated_);
}

void GtkNativeWindow::StartPlacement(bool mapped_by_toolkit) {
  GdkWindow* gdk_window = gtk_widget_get_window(window_);
  // Where the window ends up counts, and the frame it has there: looked at once more,
  // with the steps after it waited for as after a show.
  auto done = [this] {
    placement_.reset();
    pending_rect_ = rect_;
    pending_deadline_ = g_get_monotonic_time() + gint64{500} * 1000;
    OnConfigure();
  };
  placement_ = mapped_by_toolkit ? backend_.weston()->PlaceMapped(gdk_window, rect_, decorated_, done)
                                 : backend_.weston()->MapAgainAt(gdk_window, rect_, decorated_, done);
}

Rect GtkNativeWindow::GetRect() const { return rect_; }

void GtkNativeWindow::Move(const Rect& rect) {
  const Rect before = rect_;
  rect_ = rect;
  pending_rect_ = rect;
  pending_deadline_ = g_get_monotonic_time() + gint64{500} * 1000;
  moved_again_ = false;
  bool map_again = false;
  // A frameless window covering its monitor asks for the window manager's full-screen
  // state, and leaves it when moved anywhere else: without it, a window manager may keep
  // the window out of a panel's strip, or leave the panel above it.
  const bool covers = !decorated_ && CoversItsMonitor(rect);
  if (covers && !wm_full_screen_) gtk_window_fullscreen(GTK_WINDOW(window_));
  if (!covers && wm_full_screen_) {
    gtk_window_unfullscreen(GTK_WINDOW(window_));
    // Out of full screen weston's puts the frame where the frame window's corner (shadow
    // included) was before, one shadow margin up and left of the window's place;
    // mapped afresh, the window goes where it asks to be.
    map_again = backend_.weston() && gtk_widget_get_mapped(window_);
  }
  wm_full_screen_ = covers;
  ApplyGeometry(rect);
  if (map_again) {
    StartPlacement(false);
  } else if (placement_) {
    placement_->Retarget(rect);
  }
  gtk_widget_queue_draw(window_);
  if (before.left != rect.left || before.top != rect.top) events_.PositionChanged();
  if (before.width != rect.width || before.height != rect.height) events_.SizeChanged();
}

void GtkNativeWindow::OnConfigure() {
  if (destroying_ || !shown_once_ || !gtk_widget_get_visible(window_) || iconified_) return;
  if (FrameExtentsChanged()) {
    // The frame is other than assumed (told only once the window was framed): size the
    // client area again so the outer rectangle is the one the core asked for.
    ApplyGeometry(pending_deadline_ != 0 ? pending_rect_ : rect_);
    return;
  }
  const Rect now = MeasureRect();
  if (pending_deadline_ != 0) {
    // A move of ours is on its way: its intermediate steps are not changes.
    const gint64 left_us = pending_deadline_ - g_get_monotonic_time();
    if (now != pending_rect_ && left_us > 0 && !moved_again_ && now.width == pending_rect_.width &&
        now.height == pending_rect_.height) {
      // The window manager placed the new size by its work area (a panel's strut)
      // while the window was still small; a move of the window at its new size lands.
      moved_again_ = true;
      gtk_window_move(GTK_WINDOW(window_), pending_rect_.left, pending_rect_.top);
    }
    if (now != pending_rect_ && left_us > 0) {
      // Look again when the wait is over, in case no further configure comes.
      if (recheck_source_ == 0)
        recheck_source_ = g_timeout_add(
            static_cast<guint>(left_us / 1000) + 1,
            [](gpointer self) -> gboolean {
              auto* w = static_cast<GtkNativeWindow*>(self);
              w->recheck_source_ = 0;
              w->OnConfigure();
              return G_SOURCE_REMOVE;
            },
            this);
      return;
    }
    pending_deadline_ = 0;
  }
  if (now == rect_) return;
  const Rect before = rect_;
  rect_ = now;
  if (before.left != now.left || before.top != now.top) events_.PositionChanged();
  if (before.width != now.width || before.height != now.height) events_.SizeChanged();
}

gboolean GtkNativeWindow::OnConfigureEvent(GtkWidget*, GdkEventConfigure*, gpointer self) {
  static_cast<GtkNativeWindow*>(self)->OnConfigure();
  return FALSE;
}

void GtkNativeWindow::OnWindowState(GdkEventWindowState* event) {
  if (destroying_ || !gtk_widget_get_visible(window_)) return;
  const GdkWindowState state = event->new_window_state;
  if (state & GDK_WINDOW_STATE_WITHDRAWN) return;
  const bool iconified = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  const bool maximized = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  const bool changed = iconified != iconified_ || maximized != maximized_;
  iconified_ = iconified;
  maximized_ = maximized;
  if (changed && shown_once_) events_.SizeChanged();
}

gboolean GtkNativeWindow::OnWindowStateEvent(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  static_cast<GtkNativeWindow*>(self)->OnWindowState(event);
  return FALSE;
}

void GtkNativeWindow::Show(ShowCommand command) {
  const bool was_visible = gtk_widget_get_visible(window_);
  const bool was_iconified = iconified_, was_maximized = maximized_;
  GtkWindow* w = GTK_WINDOW(window_);
  // A window manager that ignores moves places a window where it was at its map.
  const bool place_at_map = command != ShowCommand::Hide && !was_visible && backend_.weston();
  if (place_at_map) WestonQuirks::PlaceAtNextMap(gtk_widget_get_window(window_), rect_);
  switch (command) {
    case ShowCommand::Hide:
      placement_.reset();  // hidden, it has no place to go to
      gtk_widget_hide(window_);
      break;
    case ShowCommand::Show:
      // In its current state: a minimised window comes back minimised.
      if (!was_visible && iconified_) gtk_window_iconify(w);
      gtk_widget_show(window_);
      if (!iconified_) Activate();
      break;
    case ShowCommand::ShowNormal:
    case ShowCommand::Restore:
      gtk_widget_show(window_);
      if (iconified_) gtk_window_deiconify(w);
      if (maximized_) gtk_window_unmaximize(w);
      iconified_ = maximized_ = false;
      Activate();
      break;
    case ShowCommand::Minimize:
      gtk_window_iconify(w);
      gtk_widget_show(window_);
      iconified_ = true;
      break;
    case ShowCommand::ShowMaximized:
      gtk_widget_show(window_);
      if (iconified_) gtk_window_deiconify(w);
      gtk_window_maximize(w);
      iconified_ = false;
      maximized_ = true;
      Activate();
      break;
  }
  const bool visible = gtk_widget_get_visible(window_);
  if (place_at_map && visible) StartPlacement(true);
  if (visible && (!was_visible || (was_iconified && !iconified_))) {
    // While the window manager takes the window in, its frame passes through
    // intermediate places: only where it ends up counts.
    pending_rect_ = rect_;
    pending_deadline_ = g_get_monotonic_time() + gint64{500} * 1000;
  }
  if (visible) shown_once_ = true;
  awaiting_first_paint_ = visible && (awaiting_first_paint_ || !was_visible);
  if (visible != was_visible) events_.VisibilityChanged(visible);
  if (visible && (iconified_ != was_iconified || maximized_ != was_maximized)) events_.SizeChanged();
}

void GtkNativeWindow::Activate() {
  GdkWindow* gdk_window = gtk_widget_get_window(window_);
  if (!gdk_window || !gtk_widget_get_visible(window_) || iconified_) return;
  gtk_window_present_with_time(GTK_WINDOW(window_), X11ServerTime(gdk_window));
}

void GtkNativeWindow::SetEnabled(bool enabled) {
  enabled_ = enabled;
  gtk_widget_set_sensitive(client_, enabled);
}

void GtkNativeWindow::SetBorderStyle(int style) {
  const bool decorated = style != kBorderNone;
  if (decorated == decorated_) return;
  decorated_ = decorated;
  gtk_window_set_decorated(GTK_WINDOW(window_), decorated);
  if (decorated) {
    gtk_window_set_resizable(GTK_WINDOW(window_), TRUE);
    if (!have_extents_) {
      decorated_extents_ = QueryFrameExtents();
      have_extents_ = true;
    }
  }
}

void GtkNativeWindow::SetIcon(std::span<const std::uint8_t> ico_file) {
  GObjectPtr<GdkPixbuf> icon = PixbufFromBytes(ico_file);
  if (!icon) return;
  // The large and the small icon, made from the one image, and the image itself.
  g_autolist(GdkPixbuf) icons = nullptr;
  for (int size : {16, 32}) {
    icons = g_list_append(icons, gdk_pixbuf_scale_simple(icon.get(), size, size, GDK_INTERP_BILINEAR));
  }
  icons = g_list_append(icons, icon.release());
  gtk_window_set_icon_list(GTK_WINDOW(window_), icons);
}

void GtkNativeWindow::SetCaption(const std::string& caption) {
  caption_ = caption;
  gtk_window_set_title(GTK_WINDOW(window_), platform::GbkToUtf8(caption).c_str());
}

// ---- Events of the window ----

gboolean GtkNativeWindow::OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* w = static_cast<GtkNativeWindow*>(self);
  // The core decides, and destroys the window itself.
  if (w->alive() && w->enabled_) w->events_.CloseRequested(CloseReason::Request);
  return TRUE;
}

gboolean GtkNativeWindow::OnKeyPress(GtkWidget* widget, GdkEventKey* event, gpointer) {
  // Enter presses no push button: none of them is a default button.
  if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter || event->keyval == GDK_KEY_ISO_Enter) {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(widget));
    if (focus && GTK_IS_BUTTON(focus)) return TRUE;
  }
  return FALSE;
}

gboolean GtkNativeWindow::OnKeyPressAfter(GtkWidget*, GdkEventKey* event, gpointer self) {
  // Reached only by keys that neither the focused control nor the browser used.
  auto* w = static_cast<GtkNativeWindow*>(self);
  if (event->keyval != GDK_KEY_Escape || !w->tmpl_.esc_closes || !w->alive() || !w->enabled_) return FALSE;
  w->events_.CloseRequested(CloseReason::Request);
  return TRUE;
}

bool GtkNativeWindow::RegisterHotkey(int id, int modifiers, int virtual_key) {
  return backend_.hotkeys().Register(this, id, modifiers, virtual_key);
}

void GtkNativeWindow::UnregisterHotkey(int id) { backend_.hotkeys().Unregister(this, id); }

}  // namespace gamebox::ui::gtk
