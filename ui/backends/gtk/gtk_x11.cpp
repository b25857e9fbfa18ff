// The few X11 calls of the windows: ids, server time, the frame's extents and the tray's presence.
#include "ui/backends/gtk/gtk_internal.h"

// X11 last: its macros (None, Font) clash with the names of the templates.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace gamebox::ui::gtk {

unsigned long X11WindowId(GdkWindow* window) { return window ? gdk_x11_window_get_xid(window) : 0; }

guint32 X11ServerTime(GdkWindow* window) { return window ? gdk_x11_get_server_time(window) : GDK_CURRENT_TIME; }

bool X11TrayManagerRunning() {
  GdkDisplay* gdk_display = gdk_display_get_default();
  if (!gdk_display || !GDK_IS_X11_DISPLAY(gdk_display)) return false;
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display);
  const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display));
  return XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False)) != None;
}

bool ReadX11FrameExtents(GdkWindow* window, int extents[4]) {
  if (!window) return false;
  GdkDisplay* gdk_display = gdk_window_get_display(window);
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display);
  const Atom frame_extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  gdk_x11_display_error_trap_push(gdk_display);
  const int status = XGetWindowProperty(display, gdk_x11_window_get_xid(window), frame_extents, 0, 4, False,
                                        XA_CARDINAL, &type, &format, &count, &after, &data);
  gdk_x11_display_error_trap_pop_ignored(gdk_display);
  const bool found = status == Success && data && format == 32 && count == 4;
  if (found) {
    const auto* v = reinterpret_cast<const unsigned long*>(data);
    for (int i = 0; i < 4; ++i) extents[i] = static_cast<int>(v[i]);
  }
  if (data) XFree(data);
  return found;
}

bool QueryX11FrameExtents(GdkWindow* window, int extents[4]) {
  if (!window) return false;
  GdkDisplay* gdk_display = gdk_window_get_display(window);
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display);
  const Window xid = gdk_x11_window_get_xid(window);
  // A window manager that cannot tell the frame before mapping (weston's, for
  // XWayland) sets the property once it has framed the window: nothing to wait for.
  if (!gdk_x11_screen_supports_net_wm_hint(gdk_window_get_screen(window),
                                           gdk_atom_intern_static_string("_NET_REQUEST_FRAME_EXTENTS")))
    return ReadX11FrameExtents(window, extents);
  const Atom request = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
  const Atom frame_extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = xid;
  message.xclient.message_type = request;
  message.xclient.format = 32;
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
  XFlush(display);
  // The window manager answers by setting a property: read it, without processing
  // any event, for at most half a second.
  for (int attempt = 0; attempt < 100; ++attempt) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    gdk_x11_display_error_trap_push(gdk_display);
    const int status = XGetWindowProperty(display, xid, frame_extents, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                                          &after, &data);
    gdk_x11_display_error_trap_pop_ignored(gdk_display);
    if (status == Success && data && format == 32 && count == 4) {
      const auto* v = reinterpret_cast<const unsigned long*>(data);
      for (int i = 0; i < 4; ++i) extents[i] = static_cast<int>(v[i]);
      XFree(data);
      return true;
    }
    if (data) XFree(data);
    g_usleep(5000);
  }
  return false;
}

}  // namespace gamebox::ui::gtk
