// The screen as the windows see it: the work area of a monitor, in the toolkit's
// (logical) pixels.
#include "ui/backends/gtk/gtk_internal.h"

namespace gamebox::ui::gtk {

Rect GtkBackend::WorkArea(const Rect& near) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return {};
  const int x = near.left + near.width / 2, y = near.top + near.height / 2;
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
  if (monitor) {
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    const bool holds = x >= geometry.x && x < geometry.x + geometry.width && y >= geometry.y &&
                       y < geometry.y + geometry.height;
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

}  // namespace gamebox::ui::gtk
