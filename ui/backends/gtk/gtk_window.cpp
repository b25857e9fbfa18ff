// A top-level window built from its template: the frame, the controls in a GtkLayout
// in stacking order, showing and moving with the platform's semantics, and the
// events reported to the core.
#include <algorithm>

#include "platform/codepage.h"
#include "ui/backends/gtk/gtk_internal.h"
#include "ui/controls/drag_rule.h"
#include "ui/controls/label_lines.h"
#include "ui/resources/resources.h"

namespace gamebox::ui::gtk {
namespace {

void SetSource(cairo_t* cr, const Color& color) {
  cairo_set_source_rgb(cr, color.r / 255.0, color.g / 255.0, color.b / 255.0);
}

// Fills a control with its background colour; the system colour is the window's own
// background as the theme draws it.
void FillBackground(GtkWidget* widget, cairo_t* cr, const Color& color, int width, int height) {
  if (color.system) {
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    gtk_render_background(gtk_widget_get_style_context(top), cr, 0, 0, width, height);
    return;
  }
  SetSource(cr, color);
  cairo_rectangle(cr, 0, 0, width, height);
  cairo_fill(cr);
}

// Weston's frame window round an undecorated window is its shadow margin alone,
// the same on every side.
void NoteShadowMargin(GdkWindow* gdk_window) {
  GdkRectangle frame;
  gdk_window_get_frame_extents(gdk_window, &frame);
  int x = 0, y = 0;
  gdk_window_get_origin(gdk_window, &x, &y);
  const int w = gdk_window_get_width(gdk_window), h = gdk_window_get_height(gdk_window);
  const int left = x - frame.x, top = y - frame.y;
  const int right = frame.x + frame.width - x - w, bottom = frame.y + frame.height - y - h;
  if (left > 0 && left == top && top == right && right == bottom) NoteWindowManagerShadowMargin(left);
}

// Paints a picture with its top-left corner at the origin, at its natural size or
// stretched to `width` x `height` logical pixels. A picture drawn at the screen's
// scale maps each of its pixels onto one device pixel; a layout-sized one on a
// screen at 2 has each pixel become a block of whole device pixels. Stretched, it is
// filtered, and padding keeps the filter from blending the edge with nothing.
void PaintPicture(cairo_t* cr, const Picture& picture, bool stretched, int width, int height) {
  GdkPixbuf* pixbuf = picture.get();
  if (!pixbuf) return;
  const int pw = gdk_pixbuf_get_width(pixbuf), ph = gdk_pixbuf_get_height(pixbuf);
  if (pw <= 0 || ph <= 0) return;
  cairo_save(cr);
  if (stretched) {
    cairo_scale(cr, static_cast<double>(width) / pw, static_cast<double>(height) / ph);
  } else {
    cairo_scale(cr, 1.0 / picture.scale, 1.0 / picture.scale);
  }
  gdk_cairo_set_source_pixbuf(cr, pixbuf, 0, 0);
  cairo_pattern_t* pattern = cairo_get_source(cr);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(pattern, stretched ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
  cairo_rectangle(cr, 0, 0, pw, ph);
  cairo_fill(cr);
  cairo_restore(cr);
}

gboolean DrawPictureBox(GtkWidget* widget, cairo_t* cr, gpointer data) {
  auto* c = static_cast<GtkControl*>(data);
  const int w = gtk_widget_get_allocated_width(widget), h = gtk_widget_get_allocated_height(widget);
  FillBackground(widget, cr, c->tmpl->background, w, h);
  PaintPicture(cr, c->pictures[0], c->tmpl->stretch, w, h);
  return FALSE;  // the box's children are drawn next
}

gboolean DrawPictureButton(GtkWidget* widget, cairo_t* cr, gpointer data) {
  auto* c = static_cast<GtkControl*>(data);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  const Picture* picture = &c->pictures[static_cast<int>(c->button.Picture())];
  if (!picture->get()) picture = &c->pictures[0];
  PaintPicture(cr, *picture, false, 0, 0);
  (void)widget;
  return TRUE;
}

gboolean DrawHyperlink(GtkWidget* widget, cairo_t* cr, gpointer data) {
  auto* c = static_cast<GtkControl*>(data);
  const int w = gtk_widget_get_allocated_width(widget), h = gtk_widget_get_allocated_height(widget);
  FillBackground(widget, cr, c->tmpl->background, w, h);
  const std::string text = platform::GbkToUtf8(HyperlinkText(c->link_caption, c->link_address));
  g_autoptr(PangoLayout) layout = gtk_widget_create_pango_layout(widget, text.c_str());
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  int tw = 0, th = 0;
  pango_layout_get_pixel_size(layout, &tw, &th);
  SetSource(cr, c->link.TextColor());
  // Whole pixels, so the text stays crisp.
  cairo_move_to(cr, (w - tw) / 2, (h - th) / 2);  // NOLINT(bugprone-integer-division)
  pango_cairo_show_layout(cr, layout);
  return TRUE;
}

gboolean DrawLabel(GtkWidget* widget, cairo_t* cr, gpointer data) {
  auto* c = static_cast<GtkControl*>(data);
  const int w = gtk_widget_get_allocated_width(widget), h = gtk_widget_get_allocated_height(widget);
  FillBackground(widget, cr, c->tmpl->background, w, h);
  GObjectPtr<PangoLayout> layout = LabelLayout(widget, *c->tmpl, w);
  SetSource(cr, c->tmpl->text_color);
  cairo_move_to(cr, 0, 0);
  pango_cairo_show_layout(cr, layout.get());
  return TRUE;
}

bool Inside(GtkWidget* widget, double x, double y) {
  return x >= 0 && y >= 0 && x < gtk_widget_get_allocated_width(widget) && y < gtk_widget_get_allocated_height(widget);
}

gboolean ButtonCrossing(GtkWidget* widget, GdkEventCrossing* event, gpointer data) {
  auto* c = static_cast<GtkControl*>(data);
  c->button.PointerMoved(event->type == GDK_ENTER_NOTIFY && Inside(widget, event->x, event->y));
  gtk_widget_queue_draw(widget);
  return FALSE;
}

gboolean ButtonMotion(GtkWidget* widget, GdkEventMotion* event, gpointer data) {
  auto* c = static_cast<GtkControl*>(data);
  const ButtonPicture before = c->button.Picture();
  c->button.PointerMoved(Inside(widget, event->x, event->y));
  if (c->button.Picture() != before) gtk_widget_queue_draw(widget);
  return TRUE;
}

gboolean ButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer data) {
  auto* c = static_cast<GtkControl*>(data);
  if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return TRUE;
  c->button.LeftDown(Inside(widget, event->x, event->y));
  gtk_widget_queue_draw(widget);
  return TRUE;
}

gboolean ButtonRelease(GtkWidget* widget, GdkEventButton* event, gpointer data) {
  auto* c = static_cast<GtkControl*>(data);
  if (event->button != 1) return TRUE;
  const bool click = c->button.LeftUp(Inside(widget, event->x, event->y));
  gtk_widget_queue_draw(widget);
  if (click && c->owner->alive()) c->owner->events().Clicked(c->tmpl->name);
  return TRUE;
}

gboolean LinkCrossing(GtkWidget* widget, GdkEventCrossing* event, gpointer data) {
  auto* c = static_cast<GtkControl*>(data);
  if (event->type == GDK_ENTER_NOTIFY) {
    c->link.PointerEntered();
  } else {
    c->link.PointerLeft();
  }
  gtk_widget_queue_draw(widget);
  return FALSE;
}

gboolean LinkPress(GtkWidget* widget, GdkEventButton* event, gpointer data) {
  auto* c = static_cast<GtkControl*>(data);
  if (event->button != 1 || event->type != GDK_BUTTON_PRESS || !c->owner->alive()) return TRUE;
  c->link.Pressed(c->owner->events().HyperlinkPressed(c->tmpl->name));
  gtk_widget_queue_draw(widget);
  return TRUE;
}

void LinkRealized(GtkWidget* widget, gpointer) {
  g_autoptr(GdkCursor) hand = gdk_cursor_new_from_name(gtk_widget_get_display(widget), "pointer");
  if (hand) gdk_window_set_cursor(gtk_widget_get_window(widget), hand);
}

void PushClicked(GtkButton*, gpointer data) {
  auto* c = static_cast<GtkControl*>(data);
  if (c->owner->alive()) c->owner->events().Clicked(c->tmpl->name);
}

// The animation starts with the box's first showing, when its X window exists.
void PictureBoxMapped(GtkWidget* widget, gpointer data) {
  auto* c = static_cast<GtkControl*>(data);
  if (c->animation) return;
  GdkWindow* bin = gtk_layout_get_bin_window(GTK_LAYOUT(widget));
  if (!bin || !gdk_window_ensure_native(bin)) return;
  const int scale = gtk_widget_get_scale_factor(widget);
  int gif_scale = 1;
  const auto gif = PictureBytes(c->tmpl->picture, scale, &gif_scale);
  c->animation =
      std::make_unique<AnimationPlayer>(gdk_display_get_name(gtk_widget_get_display(widget)), X11WindowId(bin),
                                        c->size.width, c->size.height, scale, gif_scale, gif);
}

GtkCssProvider* PushButtonCss() {
  static GtkCssProvider* provider = [] {
    GtkCssProvider* p = gtk_css_provider_new();
    // The template's rectangle is the button's whole size.
    gtk_css_provider_load_from_data(p, "button { padding: 0 2px; min-height: 0; min-width: 0; }", -1, nullptr);
    return p;
  }();
  return provider;
}

}  // namespace

GObjectPtr<PangoLayout> LabelLayout(GtkWidget* widget, const ControlTemplate& label, int width) {
  const bool own_lines = label.word_wrap && label.font.height > 0;
  std::string text = label.text_utf8;
  if (own_lines) {
    // The lines break where the system's fixed-pitch font breaks them, whatever this
    // font's widths; a line only wraps again should this font be wider still.
    text.clear();
    for (const std::string& line : LabelLines(label.text_utf8, width, label.font.height)) {
      if (!text.empty()) text.push_back('\n');
      text += line;
    }
  }
  GObjectPtr<PangoLayout> layout = Adopt(gtk_widget_create_pango_layout(widget, text.c_str()));
  if (!label.font.family_utf8.empty() || label.font.height > 0) {
    g_autoptr(PangoFontDescription) font =
        pango_font_description_copy(pango_context_get_font_description(pango_layout_get_context(layout.get())));
    if (!label.font.family_utf8.empty()) pango_font_description_set_family(font, label.font.family_utf8.c_str());
    if (label.font.height > 0) pango_font_description_set_absolute_size(font, label.font.height * PANGO_SCALE);
    pango_font_description_set_weight(font, PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(font, PANGO_STYLE_NORMAL);
    pango_layout_set_font_description(layout.get(), font);
  }
  if (label.word_wrap) {
    pango_layout_set_width(layout.get(), width * PANGO_SCALE);
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
  }
  pango_layout_set_alignment(layout.get(), PANGO_ALIGN_LEFT);
  return layout;
}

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
  // Weston's window manager takes a utility window's place from wherever it is when
  // first drawn, not from its map request: there it is a dialog.
  if (tmpl.frame == Frame::ToolWindow)
    MakeCloseOnlyFrame(window_,
                       WindowManagerIgnoresMoves() ? GDK_WINDOW_TYPE_HINT_DIALOG : GDK_WINDOW_TYPE_HINT_UTILITY);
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

GtkControl* GtkNativeWindow::Find(std::string_view name) const {
  for (const auto& c : controls_)
    if (c->tmpl->name == name) return c.get();
  return nullptr;
}

void GtkNativeWindow::ConnectDrag(GtkWidget* widget, bool client_area, ControlKind kind) {
  if (!PressDragsWindow(tmpl_, PressTarget{client_area, kind})) return;
  g_signal_connect(widget, "button-press-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, gpointer self) -> gboolean {
                     auto* w = static_cast<GtkNativeWindow*>(self);
                     if (event->button != 1 || event->type != GDK_BUTTON_PRESS || !w->enabled_) return FALSE;
                     gtk_window_begin_move_drag(GTK_WINDOW(w->window_), 1, static_cast<int>(event->x_root),
                                                static_cast<int>(event->y_root), event->time);
                     return TRUE;  // the press does not reach the control
                   }),
                   this);
}

GtkWidget* GtkNativeWindow::BuildControl(GtkControl& c) {
  const ControlTemplate& t = *c.tmpl;
  GtkWidget* w = nullptr;
  switch (t.kind) {
    case ControlKind::PictureBox: {
      w = gtk_layout_new(nullptr, nullptr);
      c.pictures[0] = LoadPicture(t.picture, gtk_widget_get_scale_factor(window_));
      gtk_widget_add_events(w, GDK_BUTTON_PRESS_MASK);
      g_signal_connect(w, "draw", G_CALLBACK(DrawPictureBox), &c);
      if (t.animate && t.picture != ImageId::None) g_signal_connect_after(w, "map", G_CALLBACK(PictureBoxMapped), &c);
      ConnectDrag(w, false, t.kind);
      break;
    }
    case ControlKind::PictureButton: {
      w = gtk_drawing_area_new();
      const int scale = gtk_widget_get_scale_factor(window_);
      c.pictures[static_cast<int>(ButtonPicture::Normal)] = LoadPicture(t.picture, scale);
      c.pictures[static_cast<int>(ButtonPicture::Hover)] = LoadPicture(t.hover, scale);
      c.pictures[static_cast<int>(ButtonPicture::Pressed)] = LoadPicture(t.pressed, scale);
      c.pictures[static_cast<int>(ButtonPicture::Disabled)] = LoadPicture(t.disabled, scale);
      gtk_widget_add_events(w, GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK | GDK_POINTER_MOTION_MASK |
                                   GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
      g_signal_connect(w, "draw", G_CALLBACK(DrawPictureButton), &c);
      g_signal_connect(w, "enter-notify-event", G_CALLBACK(ButtonCrossing), &c);
      g_signal_connect(w, "leave-notify-event", G_CALLBACK(ButtonCrossing), &c);
      g_signal_connect(w, "motion-notify-event", G_CALLBACK(ButtonMotion), &c);
      g_signal_connect(w, "button-press-event", G_CALLBACK(ButtonPress), &c);
      g_signal_connect(w, "button-release-event", G_CALLBACK(ButtonRelease), &c);
      break;
    }
    case ControlKind::Hyperlink: {
      w = gtk_drawing_area_new();
      gtk_widget_add_events(w, GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK | GDK_BUTTON_PRESS_MASK);
      g_signal_connect(w, "draw", G_CALLBACK(DrawHyperlink), &c);
      g_signal_connect(w, "enter-notify-event", G_CALLBACK(LinkCrossing), &c);
      g_signal_connect(w, "leave-notify-event", G_CALLBACK(LinkCrossing), &c);
      g_signal_connect(w, "button-press-event", G_CALLBACK(LinkPress), &c);
      g_signal_connect(w, "realize", G_CALLBACK(LinkRealized), &c);
      break;
    }
    case ControlKind::Label: {
      w = gtk_drawing_area_new();
      gtk_widget_add_events(w, GDK_BUTTON_PRESS_MASK);
      g_signal_connect(w, "draw", G_CALLBACK(DrawLabel), &c);
      ConnectDrag(w, false, t.kind);
      break;
    }
    case ControlKind::PushButton: {
      w = gtk_button_new_with_label(t.text_utf8.c_str());
      gtk_widget_set_can_default(w, FALSE);
      gtk_style_context_add_provider(gtk_widget_get_style_context(w), GTK_STYLE_PROVIDER(PushButtonCss()),
                                     GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
      if (GtkWidget* label = gtk_bin_get_child(GTK_BIN(w)); label && GTK_IS_LABEL(label)) {
        gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
        gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
        gtk_widget_show(label);
      }
      gtk_widget_set_can_focus(w, t.tab_stop);
      g_signal_connect(w, "clicked", G_CALLBACK(PushClicked), &c);
      break;
    }
    case ControlKind::Browser: {
      c.browser = WebKitBrowser::Create(backend_.page_engine(), events_, t.name);
      if (c.browser) w = c.browser->widget();
      break;
    }
    case ControlKind::Volume: break;  // invisible: nothing on the screen
  }
  return w;
}

gboolean GtkNativeWindow::OnClientDraw(GtkWidget* widget, cairo_t* cr, gpointer self) {
  auto* w = static_cast<GtkNativeWindow*>(self);
  w->awaiting_first_paint_ = false;
  if (!w->background_.get()) return FALSE;
  // Tiled from the top-left corner, each of its pixels on whole device pixels.
  const double scale = w->background_.scale;
  cairo_save(cr);
  cairo_scale(cr, 1.0 / scale, 1.0 / scale);
  gdk_cairo_set_source_pixbuf(cr, w->background_.get(), 0, 0);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_rectangle(cr, 0, 0, gtk_widget_get_allocated_width(widget) * scale,
                  gtk_widget_get_allocated_height(widget) * scale);
  cairo_fill(cr);
  cairo_restore(cr);
  return FALSE;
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
  // No _NET_FRAME_EXTENTS (weston's window manager): the frame is what the window
  // manager's frame window adds around the client area.
  GdkWindow* gdk_window = gtk_widget_get_window(window_);
  if (!gtk_widget_get_mapped(window_)) return false;
  GdkRectangle frame;
  gdk_window_get_frame_extents(gdk_window, &frame);
  int x = 0, y = 0;
  gdk_window_get_origin(gdk_window, &x, &y);
  const int w = gdk_window_get_width(gdk_window), h = gdk_window_get_height(gdk_window);
  Extents now{x - frame.x, frame.x + frame.width - x - w, y - frame.y, frame.y + frame.height - y - h};
  // Weston's frame window holds a shadow margin round the visible frame.
  if (const int margin = WindowManagerIgnoresMoves() ? WindowManagerShadowMargin() : 0; margin > 0) {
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
  if (!WindowManagerIgnoresMoves() || wm_full_screen_) return Rect{frame.x, frame.y, frame.width, frame.height};
  // Weston's frame window is larger than the frame by its shadow margin on each side.
  int x = 0, y = 0;
  gdk_window_get_origin(gdk_window, &x, &y);
  const int w = gdk_window_get_width(gdk_window), h = gdk_window_get_height(gdk_window);
  if (!decorated_) {
    NoteShadowMargin(gdk_window);
    return Rect{x, y, w, h};
  }
  const int margin = std::max(0, WindowManagerShadowMargin());
  return Rect{frame.x + margin, frame.y + margin, frame.width - 2 * margin, frame.height - 2 * margin};
}

void GtkNativeWindow::MapAgainAt(const Rect& outer) {
  GdkWindow* gdk_window = gtk_widget_get_window(window_);
  const int scale = gdk_window_get_scale_factor(gdk_window);
  // The window manager's own moves can still come between the move and the map: then
  // the frame is elsewhere (or the window back in full screen), and it is tried again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    gdk_window_hide(gdk_window);
    // The toolkit knows the window has left full screen only once the window manager has
    // said so; until then it would map the window with the full-screen state again.
    // Withdrawn, the state is the window's own to set.
    if (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_FULLSCREEN) gdk_window_unfullscreen(gdk_window);
    PlaceAtNextMap(outer);
    gdk_window_show(gdk_window);
    X11AskForConfigure(gdk_window);
    X11WaitUntilPlaced(gdk_window);
    if (!decorated_) NoteShadowMargin(gdk_window);
    const int margin = WindowManagerShadowMargin() * scale;
    int x = 0, y = 0;
    if (margin < 0 || !X11FrameWindowOrigin(gdk_window, &x, &y)) return;
    if (x + margin == outer.left * scale && y + margin == outer.top * scale) return;
  }
}

void GtkNativeWindow::PlaceAtNextMap(const Rect& outer) {
  GdkWindow* gdk_window = gtk_widget_get_window(window_);
  const int scale = gdk_window ? gdk_window_get_scale_factor(gdk_window) : 1;
  X11PlaceAtNextMap(gdk_window, outer.left * scale, outer.top * scale);
}

Rect GtkNativeWindow::GetRect() const { return rect_; }

void GtkNativeWindow::Move(const Rect& rect) {
  const Rect before = rect_;
  rect_ = rect;
  pending_rect_ = rect;
  pending_deadline_ = g_get_monotonic_time() + gint64{500} * 1000;
  moved_again_ = false;
  bool map_again = false;
  if (WindowManagerIgnoresMoves()) {
    // Such a window manager still honours the full-screen state: a frameless window
    // covering its monitor asks for it, and leaves it when moved anywhere else.
    const bool covers = !decorated_ && CoversItsMonitor(rect);
    if (covers && !wm_full_screen_) gtk_window_fullscreen(GTK_WINDOW(window_));
    if (!covers && wm_full_screen_) {
      gtk_window_unfullscreen(GTK_WINDOW(window_));
      // Out of full screen it puts the frame where the frame window's corner (shadow
      // included) was before, one shadow margin up and left of the window's place;
      // mapped afresh, the window goes where it asks to be.
      map_again = gtk_widget_get_mapped(window_);
    }
    wm_full_screen_ = covers;
  }
  ApplyGeometry(rect);
  if (map_again) MapAgainAt(rect);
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
  const bool place_at_map = command != ShowCommand::Hide && !was_visible && WindowManagerIgnoresMoves();
  if (place_at_map) PlaceAtNextMap(rect_);
  switch (command) {
    case ShowCommand::Hide: gtk_widget_hide(window_); break;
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
  if (place_at_map && visible) {
    // The toolkit's own requests on the way to the map race with the window manager's
    // answers to them, which move the window: once it is mapped and placed (unmapped
    // earlier, its first picture would stay on the screen), it is mapped again with
    // nothing in between.
    GdkWindow* gdk_window = gtk_widget_get_window(window_);
    X11WaitUntilPlaced(gdk_window);
    if (!decorated_) NoteShadowMargin(gdk_window);  // before any decorated window needs it
    MapAgainAt(rect_);
  }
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

// ---- Controls ----

void GtkNativeWindow::SetControlSize(std::string_view control, Size size) {
  GtkControl* c = Find(control);
  if (!c) return;
  c->size = size;
  SizeControlWidget(*c);
}

void GtkNativeWindow::SizeControlWidget(GtkControl& c) {
  if (!c.widget) return;
  Size size = c.size;
  if (c.tmpl->kind == ControlKind::Browser && c.tmpl->parent.empty()) {
    const Size client{gtk_widget_get_allocated_width(client_), gtk_widget_get_allocated_height(client_)};
    size = BrowserWidgetSize(size, client, c.tmpl->rect.top);
  }
  gtk_widget_set_size_request(c.widget, size.width, size.height);
}

void GtkNativeWindow::OnClientAllocate(GtkWidget*, GdkRectangle* allocation, gpointer self) {
  auto* w = static_cast<GtkNativeWindow*>(self);
  (void)allocation;
  if (w->destroying_ || w->refit_source_ != 0) return;
  // A size request made while the client area is being allocated is not taken up:
  // fit the browser just after.
  w->refit_source_ = g_idle_add_full(
      G_PRIORITY_HIGH_IDLE,
      [](gpointer self) -> gboolean {
        auto* w = static_cast<GtkNativeWindow*>(self);
        w->refit_source_ = 0;
        for (auto& c : w->controls_)
          if (c->tmpl->kind == ControlKind::Browser) w->SizeControlWidget(*c);
        return G_SOURCE_REMOVE;
      },
      w, nullptr);
}

Size GtkNativeWindow::ControlSize(std::string_view control) const {
  const GtkControl* c = Find(control);
  return c ? c->size : Size{};
}

void GtkNativeWindow::SetLinkAddress(std::string_view control, const std::string& address) {
  if (GtkControl* c = Find(control)) {
    c->link_address = address;
    if (c->widget) gtk_widget_queue_draw(c->widget);
  }
}

std::string GtkNativeWindow::LinkAddress(std::string_view control) const {
  const GtkControl* c = Find(control);
  return c ? c->link_address : std::string();
}

void GtkNativeWindow::SetLinkCaption(std::string_view control, const std::string& caption) {
  if (GtkControl* c = Find(control)) {
    c->link_caption = caption;
    if (c->widget) gtk_widget_queue_draw(c->widget);
  }
}

BrowserView* GtkNativeWindow::Browser(std::string_view control) {
  GtkControl* c = Find(control);
  return c ? c->browser.get() : nullptr;
}

bool GtkNativeWindow::RegisterHotkey(int id, int modifiers, int virtual_key) {
  return backend_.hotkeys().Register(this, id, modifiers, virtual_key);
}

void GtkNativeWindow::UnregisterHotkey(int id) { backend_.hotkeys().Unregister(this, id); }

}  // namespace gamebox::ui::gtk
