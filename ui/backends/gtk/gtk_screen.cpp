// The screen as the windows see it: the work area of a monitor, the frame's extents
// and the browser's size, in the toolkit's (logical) pixels.
#include <algorithm>

#include "ui/backends/gtk/gtk_internal.h"

namespace gamebox::ui::gtk {

Rect GtkBackend::WorkArea(const Rect& around) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return {};
  const int x = around.left + around.width / 2, y = around.top + around.height / 2;
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
  if (monitor) {
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    const bool holds =
        x >= geometry.x && x < geometry.x + geometry.width && y >= geometry.y && y < geometry.y + geometry.height;
    if (!holds) monitor = nullptr;
  }
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return {};
  // On X11 the primary monitor's work area is the window manager's _NET_WORKAREA.
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  return Rect{area.x, area.y, area.width, area.height};
}

void MakeCloseOnlyFrame(GtkWidget* window, GdkWindowTypeHint type) {
  // Openbox gives every dialog and utility window a minimise button whatever the window
  // asks for, and then keeps a disabled maximise button in its place beside it; only a
  // toolbar's frame has neither.
  gtk_window_set_type_hint(GTK_WINDOW(window), WindowManagerNamed("Openbox") ? GDK_WINDOW_TYPE_HINT_TOOLBAR : type);
  gtk_widget_realize(window);
  GdkWindow* gdk_window = gtk_widget_get_window(window);
  gdk_window_set_functions(gdk_window, static_cast<GdkWMFunction>(GDK_FUNC_MOVE | GDK_FUNC_CLOSE));
  gdk_window_set_decorations(gdk_window, static_cast<GdkWMDecoration>(GDK_DECOR_BORDER | GDK_DECOR_TITLE));
}

bool GtkNativeWindow::CoversItsMonitor(const Rect& rect) {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor =
      display ? gdk_display_get_monitor_at_point(display, rect.left + rect.width / 2, rect.top + rect.height / 2)
              : nullptr;
  if (!monitor) return false;
  GdkRectangle g;
  gdk_monitor_get_geometry(monitor, &g);
  return rect == Rect{g.x, g.y, g.width, g.height};
}

namespace {

// Where a box was put and the frame counted then, in logical pixels.
struct CentredPlace {
  int x = 0, y = 0;
  int frame[4] = {0, 0, 0, 0};
};

constexpr char kCentredPlace[] = "gamebox-centred-place";

// Once the window manager has told the box's frame: the box is moved by half of what the
// frame outgrew the one counted, so its frame is centred again.
gboolean RecentreOnceFramed(GtkWidget* box, GdkEventProperty* event, gpointer) {
  if (event->atom != gdk_atom_intern_static_string("_NET_FRAME_EXTENTS")) return FALSE;
  GdkWindow* gdk_box = gtk_widget_get_window(box);
  int device[4], frame[4];
  if (!ReadX11FrameExtents(gdk_box, device)) return FALSE;
  g_signal_handlers_disconnect_by_func(box, reinterpret_cast<gpointer>(RecentreOnceFramed), nullptr);
  const auto* place = static_cast<const CentredPlace*>(g_object_get_data(G_OBJECT(box), kCentredPlace));
  if (!place) return FALSE;
  LogicalFrameExtents(device, gdk_window_get_scale_factor(gdk_box), frame);
  const int grown_x = frame[0] + frame[1] - place->frame[0] - place->frame[1];
  const int grown_y = frame[2] + frame[3] - place->frame[2] - place->frame[3];
  if (grown_x != 0 || grown_y != 0) gtk_window_move(GTK_WINDOW(box), place->x - grown_x / 2, place->y - grown_y / 2);
  return FALSE;
}

}  // namespace

void CentreFramedOver(GtkWindow* box, GtkWindow* owner) {
  GtkWidget* widget = GTK_WIDGET(box);
  gtk_widget_realize(widget);
  GdkWindow* gdk_box = gtk_widget_get_window(widget);
  // The window manager puts the frame's corner where the window asks to be: the box
  // is centred with its frame counted, not its client area alone.
  int device[4] = {0, 0, 0, 0}, frame[4];
  QueryX11FrameExtents(gdk_box, device);
  LogicalFrameExtents(device, gdk_window_get_scale_factor(gdk_box), frame);
  GtkRequisition natural;
  gtk_widget_get_preferred_size(widget, nullptr, &natural);
  const int width = natural.width + frame[0] + frame[1], height = natural.height + frame[2] + frame[3];
  GdkRectangle over{};
  GdkWindow* gdk_owner = owner ? gtk_widget_get_window(GTK_WIDGET(owner)) : nullptr;
  if (gdk_owner && gtk_widget_get_mapped(GTK_WIDGET(owner))) {
    gdk_window_get_frame_extents(gdk_owner, &over);
  } else {
    // No window to stand over: the work area of the monitor the pointer is on.
    GdkDisplay* display = gdk_window_get_display(gdk_box);
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    int x = 0, y = 0;
    if (pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
    if (!monitor) {
      gtk_window_set_position(box, GTK_WIN_POS_CENTER);
      return;
    }
    gdk_monitor_get_workarea(monitor, &over);
  }
  auto* place = new CentredPlace{
      over.x + (over.width - width) / 2, over.y + (over.height - height) / 2, {frame[0], frame[1], frame[2], frame[3]}};
  gtk_window_move(box, place->x, place->y);
  g_object_set_data_full(G_OBJECT(box), kCentredPlace, place,
                         [](gpointer data) { delete static_cast<CentredPlace*>(data); });
  // A window manager that tells the frame only once it has framed the box (kwin under
  // XWayland, after the map) has placed it with its frame left uncounted: when the frame
  // is told, the box is moved by half of what it outgrew the one counted.
  gtk_widget_add_events(widget, GDK_PROPERTY_CHANGE_MASK);
  g_signal_connect(widget, "property-notify-event", G_CALLBACK(RecentreOnceFramed), nullptr);
}

void LogicalFrameExtents(const int device[4], int scale, int logical[4]) {
  if (scale < 1) scale = 1;
  const int sum_x = device[0] + device[1], sum_y = device[2] + device[3];
  logical[0] = device[0] / scale;
  logical[1] = (sum_x + scale - 1) / scale - logical[0];
  logical[2] = device[2] / scale;
  logical[3] = (sum_y + scale - 1) / scale - logical[2];
}

Size BrowserWidgetSize(Size asked, Size client, int top) {
  // A minimised or hidden window's tiny sizes are taken as asked.
  if (asked.height <= 0 || client.height <= 1) return asked;
  return Size{asked.width, std::max(asked.height, client.height - top)};
}

}  // namespace gamebox::ui::gtk
