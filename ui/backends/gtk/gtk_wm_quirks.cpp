// Weston's window manager for XWayland: the shadow margin, and the windows' way to the
// place they asked for (see gtk_wm_quirks.h).
#include "ui/backends/gtk/gtk_wm_quirks.h"

#include <algorithm>
#include <cstring>
#include <utility>

// X11 last: its macros (None, Font) clash with the names of the templates.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace gamebox::ui::gtk {
namespace {

constexpr guint kPlacementTickMs = 5;
constexpr int kPlacementTicks = 100;  // half a second for one map to be placed
constexpr int kPlacementAttempts = 3;

// The window manager has mapped the window and moved its frame window (which starts at
// the screen's corner) to the window's place.
bool X11Placed(GdkWindow* window) {
  GdkDisplay* gdk_display = gdk_window_get_display(window);
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display);
  const Window xid = gdk_x11_window_get_xid(window);
  gdk_x11_display_error_trap_push(gdk_display);
  XWindowAttributes attributes{};
  bool placed = XGetWindowAttributes(display, xid, &attributes) && attributes.map_state == IsViewable;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (placed && XQueryTree(display, xid, &root, &parent, &children, &count) && parent != root) {
    XWindowAttributes frame{};
    placed = XGetWindowAttributes(display, parent, &frame) && (frame.x != 0 || frame.y != 0);
  }
  if (children) XFree(children);
  gdk_x11_display_error_trap_pop_ignored(gdk_display);
  return placed;
}

// Where the window manager's frame window round `window` is (device pixels); false
// when the window has none.
bool X11FrameWindowOrigin(GdkWindow* window, int* x, int* y) {
  GdkDisplay* gdk_display = gdk_window_get_display(window);
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  bool found = false;
  gdk_x11_display_error_trap_push(gdk_display);
  if (XQueryTree(display, gdk_x11_window_get_xid(window), &root, &parent, &children, &count) && parent != root) {
    XWindowAttributes frame{};
    found = XGetWindowAttributes(display, parent, &frame) != 0;
    *x = frame.x;
    *y = frame.y;
  }
  if (children) XFree(children);
  gdk_x11_display_error_trap_pop_ignored(gdk_display);
  return found;
}

// A request that changes nothing: the window manager answers it by putting the window
// where it belongs in its frame.
void X11AskForConfigure(GdkWindow* window) {
  GdkDisplay* gdk_display = gdk_window_get_display(window);
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display);
  XWindowChanges changes{};
  changes.border_width = 0;
  gdk_x11_display_error_trap_push(gdk_display);
  XConfigureWindow(display, gdk_x11_window_get_xid(window), CWBorderWidth, &changes);
  XFlush(display);
  gdk_x11_display_error_trap_pop_ignored(gdk_display);
}

}  // namespace

bool WindowManagerNamed(const char* name) {
  GdkScreen* screen = gdk_screen_get_default();
  if (!screen || !GDK_IS_X11_SCREEN(screen)) return false;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  const char* own = gdk_x11_screen_get_window_manager_name(screen);
  G_GNUC_END_IGNORE_DEPRECATIONS
  return own && std::strcmp(own, name) == 0;
}

std::unique_ptr<WestonQuirks> WestonQuirks::ForScreen() {
  if (!WindowManagerNamed("Weston WM")) return nullptr;
  return std::unique_ptr<WestonQuirks>(new WestonQuirks());
}

void WestonQuirks::NoteShadowMargin(GdkWindow* undecorated) {
  GdkRectangle frame;
  gdk_window_get_frame_extents(undecorated, &frame);
  int x = 0, y = 0;
  gdk_window_get_origin(undecorated, &x, &y);
  const int w = gdk_window_get_width(undecorated), h = gdk_window_get_height(undecorated);
  const int left = x - frame.x, top = y - frame.y;
  const int right = frame.x + frame.width - x - w, bottom = frame.y + frame.height - y - h;
  if (left > 0 && left == top && top == right && right == bottom) shadow_margin_ = left;
}

Rect WestonQuirks::VisibleFrame(GdkWindow* window, bool decorated) {
  if (!decorated) {
    NoteShadowMargin(window);
    int x = 0, y = 0;
    gdk_window_get_origin(window, &x, &y);
    return Rect{x, y, gdk_window_get_width(window), gdk_window_get_height(window)};
  }
  GdkRectangle frame;
  gdk_window_get_frame_extents(window, &frame);
  const int margin = std::max(0, shadow_margin_);
  return Rect{frame.x + margin, frame.y + margin, frame.width - 2 * margin, frame.height - 2 * margin};
}

void WestonQuirks::PlaceAtNextMap(GdkWindow* window, const Rect& outer) {
  if (!window) return;
  const int scale = gdk_window_get_scale_factor(window);
  GdkDisplay* gdk_display = gdk_window_get_display(window);
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display);
  const Window xid = gdk_x11_window_get_xid(window);
  // Override-redirect for the one request: the move reaches the server instead of
  // being handed to the window manager, which takes the window's own position at
  // its map request as the place to put the frame.
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  gdk_x11_display_error_trap_push(gdk_display);
  XChangeWindowAttributes(display, xid, CWOverrideRedirect, &attributes);
  XMoveWindow(display, xid, outer.left * scale, outer.top * scale);
  attributes.override_redirect = False;
  XChangeWindowAttributes(display, xid, CWOverrideRedirect, &attributes);
  XFlush(display);
  gdk_x11_display_error_trap_pop_ignored(gdk_display);
}

std::unique_ptr<WestonQuirks::Placement> WestonQuirks::PlaceMapped(GdkWindow* window, const Rect& outer, bool decorated,
                                                                   std::function<void()> done) {
  return std::unique_ptr<Placement>(new Placement(*this, window, outer, decorated, std::move(done)));
}

std::unique_ptr<WestonQuirks::Placement> WestonQuirks::MapAgainAt(GdkWindow* window, const Rect& outer, bool decorated,
                                                                  std::function<void()> done) {
  std::unique_ptr<Placement> placement(new Placement(*this, window, outer, decorated, std::move(done)));
  placement->MapAgain();
  return placement;
}

WestonQuirks::Placement::Placement(WestonQuirks& quirks, GdkWindow* window, const Rect& outer, bool decorated,
                                   std::function<void()> done)
    : quirks_(quirks), window_(window), outer_(outer), decorated_(decorated), done_(std::move(done)) {
  g_object_ref(window_);
  source_ = g_timeout_add(kPlacementTickMs, Tick, this);
}

WestonQuirks::Placement::~Placement() {
  if (source_) g_source_remove(source_);
  g_object_unref(window_);
}

void WestonQuirks::Placement::MapAgain() {
  gdk_window_hide(window_);
  // The toolkit knows the window has left full screen only once the window manager has
  // said so; until then it would map the window with the full-screen state again.
  // Withdrawn, the state is the window's own to set.
  if (gdk_window_get_state(window_) & GDK_WINDOW_STATE_FULLSCREEN) gdk_window_unfullscreen(window_);
  PlaceAtNextMap(window_, outer_);
  gdk_window_show(window_);
  X11AskForConfigure(window_);
  remapped_ = true;
  ticks_ = 0;
}

bool WestonQuirks::Placement::AtTarget() const {
  const int scale = gdk_window_get_scale_factor(window_);
  const int margin = quirks_.shadow_margin() * scale;
  int x = 0, y = 0;
  // Without a margin or a frame window there is nothing to compare: taken as placed.
  if (margin < 0 || !X11FrameWindowOrigin(window_, &x, &y)) return true;
  return x + margin == outer_.left * scale && y + margin == outer_.top * scale;
}

gboolean WestonQuirks::Placement::Tick(gpointer self) {
  auto* p = static_cast<Placement*>(self);
  if (!X11Placed(p->window_) && ++p->ticks_ < kPlacementTicks) return G_SOURCE_CONTINUE;
  // Before any decorated window needs it.
  if (!p->decorated_) p->quirks_.NoteShadowMargin(p->window_);
  if (!p->remapped_ || (!p->AtTarget() && ++p->attempts_ < kPlacementAttempts)) {
    p->MapAgain();
    return G_SOURCE_CONTINUE;
  }
  p->source_ = 0;
  // May drop the placement: nothing of it is touched after.
  std::function<void()> done = std::move(p->done_);
  if (done) done();
  return G_SOURCE_REMOVE;
}

}  // namespace gamebox::ui::gtk
