// The controls of a window: built from their templates, drawn (pictures, labels,
// hyperlinks, picture buttons), the mouse rules of buttons and links, the window's
// tiled background and the browser's size in the client area.
#include "platform/codepage.h"
#include "ui/backends/gtk/gtk_internal.h"
#include "ui/controls/drag_rule.h"
#include "ui/controls/label_lines.h"
#include "ui/resources/resources.h"

namespace gamebox::ui::gtk {
namespace {

// Turns control templates into GTK widgets and keeps a GtkControl record beside them, which the
// signal handlers receive as their data pointer. BuildControl picks the widget by kind and
// connects the handlers. Pointer handlers feed the record's button or link state and queue a
// redraw, and the draw handlers read that state back. Events for the program go out through the
// owner, after a check that it is alive. Handlers hold the record's bare address, so it must stay
// in place for as long as the widget can send signals. Sizes set by name stay in the record, and
// SizeControlWidget turns them into size requests.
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

// Paints a picture with its top-left corner at the origin, at its natural size or
// stretched to `width` x `height` logical pixels. A picture drawn at the screen's
// scale maps each of its pixels onto one device pixel; a layout-sized one on a
// screen at 2 has each pixel become a block of whole device pixels. Stretched, it is
// filtered, and padding keeps the filter from blending the edge with nothing.
void PaintPicture(cairo_t* cr, const Picture& picture, bool stretched, int width, int height) {
  GdkPixbuf* pixbuf = picture.get();
  if (!pixbuf) return;
  const int pw = gdk_pixbuf_get_width(pixbuf), ph = gdk_pixbuf_get_height(pixbuf);
  // The stretch factors divide by these, so an empty picture has to stop here.
  if (pw <= 0 || ph <= 0) return;
  cairo_save(cr);
  if (stretched) {
    // From here on one unit is one picture pixel: a picture 100 wide in a box 250 wide gets a
    // factor of 2.5, and the 100-unit rectangle filled below covers the whole box.
    cairo_scale(cr, static_cast<double>(width) / pw, static_cast<double>(height) / ph);
  } else {
    // A 64-pixel picture at scale 2 covers 32 logical pixels, which a screen at 2 shows as 64
    // device pixels.
    cairo_scale(cr, 1.0 / picture.scale, 1.0 / picture.scale);
  }
  // Cairo ties a source to the coordinates in force when it is set, so the scaling has to come
  // first. The pattern fetched next is borrowed from the context and is not released here.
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
  // The background goes down first because it shows around a picture smaller than the box and
  // through its transparent parts.
  FillBackground(widget, cr, c->tmpl->background, w, h);
  PaintPicture(cr, c->pictures[0], c->tmpl->stretch, w, h);
  return FALSE;  // the box's children are drawn next
}

gboolean DrawPictureButton(GtkWidget* widget, cairo_t* cr, gpointer data) {
  auto* c = static_cast<GtkControl*>(data);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  const Picture* picture = &c->pictures[static_cast<int>(c->button.Picture())];
  // A state without a picture of its own falls back to the first one, so a template need not
  // supply all of them.
  if (!picture->get()) picture = &c->pictures[0];
  PaintPicture(cr, *picture, false, 0, 0);
  (void)widget;
  return TRUE;
}

gboolean DrawHyperlink(GtkWidget* widget, cairo_t* cr, gpointer data) {
  auto* c = static_cast<GtkControl*>(data);
  const int w = gtk_widget_get_allocated_width(widget), h = gtk_widget_get_allocated_height(widget);
  FillBackground(widget, cr, c->tmpl->background, w, h);
  // The text is put together at each draw, which is why the setters for caption and address only
  // store their value and queue a redraw. Pango takes UTF-8, hence the conversion.
  const std::string text = platform::GbkToUtf8(HyperlinkText(c->link_caption, c->link_address));
  g_autoptr(PangoLayout) layout = gtk_widget_create_pango_layout(widget, text.c_str());
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  int tw = 0, th = 0;
  // The measured size centres the text: 61 pixels in a width of 100 start at (100 - 61) / 2 = 19.
  // Text wider than the control gets a negative start and is cut at both ends.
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
  // Laid out anew at each draw, so the line breaks follow the width the label has now.
  GObjectPtr<PangoLayout> layout = LabelLayout(widget, *c->tmpl, w);
  SetSource(cr, c->tmpl->text_color);
  cairo_move_to(cr, 0, 0);
  pango_cairo_show_layout(cr, layout.get());
  return TRUE;
}

// The right and bottom edges are outside: a widget 80 wide takes x from 0 up to but not including
// 80. The test is needed because GTK goes on sending events to the pressed widget while the button
// is held, with coordinates that may lie beyond it.
bool Inside(GtkWidget* widget, double x, double y) {
  return x >= 0 && y >= 0 && x < gtk_widget_get_allocated_width(widget) && y < gtk_widget_get_allocated_height(widget);
}

gboolean ButtonCrossing(GtkWidget* widget, GdkEventCrossing* event, gpointer data) {
  auto* c = static_cast<GtkControl*>(data);
  // Serves both enter and leave: a leave counts as outside whatever its coordinates, and an enter
  // counts as inside only if its position agrees.
  c->button.PointerMoved(event->type == GDK_ENTER_NOTIFY && Inside(widget, event->x, event->y));
  gtk_widget_queue_draw(widget);
  return FALSE;
}

gboolean ButtonMotion(GtkWidget* widget, GdkEventMotion* event, gpointer data) {
  auto* c = static_cast<GtkControl*>(data);
  // Motion events come in great numbers, so a redraw is queued only when the move changes the
  // picture, such as when a held button is dragged off the control.
  const ButtonPicture before = c->button.Picture();
  c->button.PointerMoved(Inside(widget, event->x, event->y));
  if (c->button.Picture() != before) gtk_widget_queue_draw(widget);
  return TRUE;
}

gboolean ButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer data) {
  auto* c = static_cast<GtkControl*>(data);
  // GTK reports a double click as an extra event besides the two plain presses. Taking only
  // GDK_BUTTON_PRESS counts each physical press once.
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
  // The program's handler runs last, so nothing here touches the widget or the record once it has
  // returned.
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
  // A link acts on the press, not on the release as a picture button does. What the program's
  // handler answers is passed on to the link's state, which decides the text colour at the next
  // draw.
  c->link.Pressed(c->owner->events().HyperlinkPressed(c->tmpl->name));
  gtk_widget_queue_draw(widget);
  return TRUE;
}

void LinkRealized(GtkWidget* widget, gpointer) {
  // A widget has no GDK window before it is realized, so the cursor cannot be set while the
  // control is being built.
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
  // The box is mapped again each time it is shown after being hidden; the player made the first
  // time is kept.
  if (c->animation) return;
  GdkWindow* bin = gtk_layout_get_bin_window(GTK_LAYOUT(widget));
  // The player draws into an X window of its own, so the layout's inner window must be a native
  // one. If that fails, no player is made and the next mapping tries again.
  if (!bin || !gdk_window_ensure_native(bin)) return;
  const int scale = gtk_widget_get_scale_factor(widget);
  int gif_scale = 1;
  // The bytes may come at another scale than the one asked for; gif_scale receives the scale they
  // have, and the player is given both.
  const auto gif = PictureBytes(c->tmpl->picture, scale, &gif_scale);
  c->animation =
      std::make_unique<AnimationPlayer>(gdk_display_get_name(gtk_widget_get_display(widget)), X11WindowId(bin),
                                        c->size.width, c->size.height, scale, gif_scale, gif);
}

GtkCssProvider* PushButtonCss() {
  // Built at the first push button, then shared by later ones and kept until the program ends.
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
  // Breaking the lines beforehand needs the font's height; without one, a wrapping label is left
  // to Pango's own wrapping.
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
    // Starting from a copy of the widget's font keeps whatever the template leaves out: a label
    // that gives only a height still has the theme's family.
    g_autoptr(PangoFontDescription) font =
        pango_font_description_copy(pango_context_get_font_description(pango_layout_get_context(layout.get())));
    if (!label.font.family_utf8.empty()) pango_font_description_set_family(font, label.font.family_utf8.c_str());
    // An absolute size is in pixels rather than points, counted in Pango units: a height of 12
    // becomes 12 * 1024 = 12288.
    if (label.font.height > 0) pango_font_description_set_absolute_size(font, label.font.height * PANGO_SCALE);
    pango_font_description_set_weight(font, PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(font, PANGO_STYLE_NORMAL);
    pango_layout_set_font_description(layout.get(), font);
  }
  if (label.word_wrap) {
    // Also in Pango units, so 200 pixels become 204800. The wrap mode set next may break inside a
    // word, but only when the word does not fit on a line by itself.
    pango_layout_set_width(layout.get(), width * PANGO_SCALE);
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
  }
  pango_layout_set_alignment(layout.get(), PANGO_ALIGN_LEFT);
  return layout;
}

GtkControl* GtkNativeWindow::Find(std::string_view name) const {
  // A plain search in list order: with duplicate names the first control wins, and an unknown name
  // gives null, which callers have to check.
  for (const auto& c : controls_)
    if (c->tmpl->name == name) return c.get();
  return nullptr;
}

void GtkNativeWindow::ConnectDrag(GtkWidget* widget, bool client_area, ControlKind kind) {
  // Whether a press here drags the window is settled once, from the template, when the control is
  // built. Whether the window is enabled is asked again at each press.
  if (!PressDragsWindow(tmpl_, PressTarget{client_area, kind})) return;
  g_signal_connect(widget, "button-press-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, gpointer self) -> gboolean {
                     auto* w = static_cast<GtkNativeWindow*>(self);
                     if (event->button != 1 || event->type != GDK_BUTTON_PRESS || !w->enabled_) return FALSE;
                     // The window manager carries out the move from here, so it needs the
                     // pointer's position on the screen rather than in the widget, and the time of
                     // the press.
                     gtk_window_begin_move_drag(GTK_WINDOW(w->window_), 1, static_cast<int>(event->x_root),
                                                static_cast<int>(event->y_root), event->time);
                     return TRUE;  // the press does not reach the control
                   }),
                   this);
}

// Returns null when there is nothing to place on the screen: for a volume control, or when the
// browser could not be created. Code that uses the control's widget later has to allow for that.
GtkWidget* GtkNativeWindow::BuildControl(GtkControl& c) {
  const ControlTemplate& t = *c.tmpl;
  GtkWidget* w = nullptr;
  switch (t.kind) {
    case ControlKind::PictureBox: {
      w = gtk_layout_new(nullptr, nullptr);
      c.pictures[0] = LoadPicture(t.picture, gtk_widget_get_scale_factor(window_));
      gtk_widget_add_events(w, GDK_BUTTON_PRESS_MASK);
      g_signal_connect(w, "draw", G_CALLBACK(DrawPictureBox), &c);
      // Connected to run after the box's own map handling, because PictureBoxMapped needs the
      // inner window to exist.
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
      // A drawing area gets no pointer events unless it asks for them. Motion is included because
      // the button has to notice the pointer crossing its edge while it is held down.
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
      // Added to this button's own style context, so other buttons keep the theme's padding. The
      // application priority ranks above the theme, whose minimum size could otherwise exceed the
      // template's rectangle.
      gtk_style_context_add_provider(gtk_widget_get_style_context(w), GTK_STYLE_PROVIDER(PushButtonCss()),
                                     GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
      if (GtkWidget* label = gtk_bin_get_child(GTK_BIN(w)); label && GTK_IS_LABEL(label)) {
        gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
        // Besides shortening a long caption, this lowers the width the label insists on, so the
        // text does not push the button wider than its template.
        gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
        gtk_widget_show(label);
      }
      gtk_widget_set_can_focus(w, t.tab_stop);
      g_signal_connect(w, "clicked", G_CALLBACK(PushClicked), &c);
      break;
    }
    case ControlKind::Browser: {
      // The record owns the browser and the widget is only borrowed from it. The browser is given
      // the window's events and its own name directly, so no signals are connected here.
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
  // Cleared before the background is looked at, so a window without a picture also counts as
  // painted after its first draw.
  w->awaiting_first_paint_ = false;
  if (!w->background_.get()) return FALSE;
  // Tiled from the top-left corner, each of its pixels on whole device pixels.
  const double scale = w->background_.scale;
  cairo_save(cr);
  cairo_scale(cr, 1.0 / scale, 1.0 / scale);
  gdk_cairo_set_source_pixbuf(cr, w->background_.get(), 0, 0);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  // The rectangle is in picture pixels: at scale 2 a client area 300 wide gives 600 units, which
  // the scaling above brings back to 300.
  cairo_rectangle(cr, 0, 0, gtk_widget_get_allocated_width(widget) * scale,
                  gtk_widget_get_allocated_height(widget) * scale);
  cairo_fill(cr);
  cairo_restore(cr);
  return FALSE;
}

// ---- Controls ----

void GtkNativeWindow::SetControlSize(std::string_view control, Size size) {
  GtkControl* c = Find(control);
  if (!c) return;
  // Stored even when the control has no widget, so ControlSize reports the size that was asked
  // for.
  c->size = size;
  SizeControlWidget(*c);
}

void GtkNativeWindow::SizeControlWidget(GtkControl& c) {
  if (!c.widget) return;
  Size size = c.size;
  // Only a browser placed directly in the client area is fitted to it; one inside another control
  // keeps its stored size. The fitted size is not written back, so each refit starts from the
  // requested size and a browser shrunk with the window can grow again.
  if (c.tmpl->kind == ControlKind::Browser && c.tmpl->parent.empty()) {
    const Size client{gtk_widget_get_allocated_width(client_), gtk_widget_get_allocated_height(client_)};
    size = BrowserWidgetSize(size, client, c.tmpl->rect.top);
  }
  gtk_widget_set_size_request(c.widget, size.width, size.height);
}

void GtkNativeWindow::OnClientAllocate(GtkWidget*, GdkRectangle* allocation, gpointer self) {
  auto* w = static_cast<GtkNativeWindow*>(self);
  (void)allocation;
  // A nonzero refit_source_ means a refit is already waiting, so a run of allocations leads to a
  // single pass. None is queued once the window is being destroyed.
  if (w->destroying_ || w->refit_source_ != 0) return;
  // A size request made while the client area is being allocated is not taken up:
  // fit the browser just after.
  w->refit_source_ = g_idle_add_full(
      G_PRIORITY_HIGH_IDLE,
      [](gpointer self) -> gboolean {
        auto* w = static_cast<GtkNativeWindow*>(self);
        // Reset before the browsers are resized: the new requests can cause another allocation,
        // which must be able to queue its own refit. The source itself goes away through the
        // return value.
        w->refit_source_ = 0;
        for (auto& c : w->controls_)
          if (c->tmpl->kind == ControlKind::Browser) w->SizeControlWidget(*c);
        return G_SOURCE_REMOVE;
      },
      w, nullptr);
}

Size GtkNativeWindow::ControlSize(std::string_view control) const {
  const GtkControl* c = Find(control);
  // This is the requested size, not the one on the screen, which can differ for a fitted browser.
  // An unknown name gives a default Size.
  return c ? c->size : Size{};
}

void GtkNativeWindow::SetLinkAddress(std::string_view control, const std::string& address) {
  if (GtkControl* c = Find(control)) {
    // Kept in GBK, as DrawHyperlink converts caption and address together when it draws.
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
  // Null stands both for an unknown name and for a control that has no browser. The control keeps
  // ownership of the view returned.
  return c ? c->browser.get() : nullptr;
}

}  // namespace gamebox::ui::gtk
