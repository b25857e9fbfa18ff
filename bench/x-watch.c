/* Watches a screen's top-level windows for the benchmark: one line on stdout per map and unmap of a window
 * created on the root, stamped with the wall clock when the event arrived:
 *
 *     <seconds since the epoch> map|unmap <window id> <width>x<height> <title>
 *
 * "ready" is written once the root is watched. Built and started by bench/bench.py; the splash's time on
 * screen is its map to its unmap. Usage: x-watch (DISPLAY names the screen).
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double Now(void) {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return (double)ts.tv_sec + ts.tv_nsec / 1e9;
}

static void Title(Display* display, Window window, char* out, size_t size) {
  Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = NULL;
  out[0] = '\0';
  if (XGetWindowProperty(display, window, net_wm_name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data && type == utf8) {
    snprintf(out, size, "%.*s", (int)count, (const char*)data);
  } else {
    char* name = NULL;
    if (XFetchName(display, window, &name) && name) {
      snprintf(out, size, "%s", name);
      XFree(name);
    }
  }
  if (data) XFree(data);
  for (char* c = out; *c; ++c)
    if (*c == '\n' || *c == '\r') *c = ' ';
}

static int IgnoreErrors(Display* display, XErrorEvent* error) {
  (void)display;
  (void)error;
  return 0;  // a window that is gone before it is asked about
}

static void Report(Display* display, double when, const char* what, Window window) {
  XWindowAttributes attributes;
  char title[512];
  int width = 0, height = 0;
  if (XGetWindowAttributes(display, window, &attributes)) {
    width = attributes.width;
    height = attributes.height;
  }
  Title(display, window, title, sizeof title);
  printf("%.6f %s 0x%lx %dx%d %s\n", when, what, window, width, height, title);
  fflush(stdout);
}

int main(void) {
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "x-watch: cannot open the display\n");
    return 2;
  }
  XSetErrorHandler(IgnoreErrors);
  Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);
  printf("ready\n");
  fflush(stdout);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    double when = Now();
    switch (event.type) {
      case CreateNotify: {
        /* A client's own window: its map and unmap come to it even once a window manager has framed it. */
        Window window = event.xcreatewindow.window;
        XSelectInput(display, window, StructureNotifyMask);
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state != IsUnmapped)
          Report(display, Now(), "map", window); /* mapped before it was watched: as seen now */
        break;
      }
      case MapNotify:
        if (event.xmap.event == event.xmap.window) Report(display, when, "map", event.xmap.window);
        break;
      case UnmapNotify:
        if (event.xunmap.event == event.xunmap.window) Report(display, when, "unmap", event.xunmap.window);
        break;
      default: break;
    }
  }
}
