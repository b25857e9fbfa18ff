// System-wide hotkeys as passive key grabs on the root window: the key reaches us
// whichever window has the focus, and that window does not get it.

#include <algorithm>
#include <set>

#include "ui/backends/gtk/gtk_internal.h"

// X11 last: its macros (None, Font) clash with the names of the templates.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

namespace gamebox::ui::gtk {
namespace {

// The platform's virtual-key codes the system uses, and their X key symbols.
KeySym KeySymFor(int virtual_key) {
  // The codes run in step with the key symbols, so the offset carries over: 122 gives XK_F1 + 10,
  // which is XK_F11.
  if (virtual_key >= 112 && virtual_key <= 135) return XK_F1 + (virtual_key - 112);  // F1 … F24
  // The lower-case symbol names the unshifted key; 'C' (67) gives XK_a + 2, which is XK_c.
  if (virtual_key >= 'A' && virtual_key <= 'Z') return XK_a + (virtual_key - 'A');
  if (virtual_key >= '0' && virtual_key <= '9') return XK_0 + (virtual_key - '0');
  switch (virtual_key) {
    case 27: return XK_Escape;
    case 13: return XK_Return;
    case 32: return XK_space;
    case 9: return XK_Tab;
  }
  return NoSymbol;
}

unsigned XModifiersFor(int modifiers) {
  unsigned mask = 0;
  if (modifiers & kModifierControl) mask |= ControlMask;
  return mask;
}

// Caps Lock and Num Lock do not change which hotkey is pressed.
constexpr unsigned kIgnoredMasks[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
// Filter keeps just these bits of an event's state, so Ctrl+F11 pressed with Num Lock on
// (ControlMask | Mod2Mask) compares equal to a grab stored as ControlMask.
constexpr unsigned kRelevantMasks = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

Display* XDisplay() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

}  // namespace

HotkeyGrabs::~HotkeyGrabs() {
  // Removing a source runs its destroy callback, which erases the id from press_sources_; the loop
  // walks a copy so that its iterator stays valid. Pending presses point at this object and must
  // not outlive it.
  for (const guint source : std::set<guint>(press_sources_)) g_source_remove(source);
  // The portal holds a reference to this object, so it goes while the members are still whole.
  portal_.reset();
  for (const Grab& g : grabs_) Ungrab(g);
  if (filter_installed_) gdk_window_remove_filter(gdk_get_default_root_window(), &HotkeyGrabs::Filter, this);
}

PortalShortcuts* HotkeyGrabs::Portal() {
  // The search happens once, and a null result is remembered too.
  if (!portal_looked_for_) {
    portal_looked_for_ = true;
    portal_ = PortalShortcuts::ForSession(*this);
  }
  // A failed portal object is kept, but callers get null and go on to the grabs.
  return portal_ && !portal_->failed() ? portal_.get() : nullptr;
}

bool HotkeyGrabs::Register(GtkNativeWindow* owner, int id, int modifiers, int virtual_key) {
  // The portal's answer is final: a false from Add does not lead to an X11 grab.
  if (PortalShortcuts* portal = Portal()) return portal->Add(owner, id, modifiers, virtual_key);
  return RegisterX11(owner, id, modifiers, virtual_key);
}

bool HotkeyGrabs::RegisterX11(GtkNativeWindow* owner, int id, int modifiers, int virtual_key) {
  const KeySym sym = KeySymFor(virtual_key);
  if (sym == NoSymbol) return false;
  Display* display = XDisplay();
  const int keycode = XKeysymToKeycode(display, sym);
  // Zero means that no key of the current keyboard layout produces the symbol.
  if (keycode == 0) return false;
  const unsigned mask = XModifiersFor(modifiers);
  // The server reports no error when the same client grabs a combination twice, so duplicates are
  // caught here, whichever window holds them. Otherwise giving one back would release the other's
  // key as well.
  for (const Grab& g : grabs_)
    if (g.keycode == keycode && g.modifiers == mask) return false;  // already ours

  GdkDisplay* gdk_display = gdk_display_get_default();
  const Window root = DefaultRootWindow(display);
  gdk_x11_display_error_trap_push(gdk_display);
  // A passive grab matches the modifier state exactly, so each hotkey takes four grabs, one for
  // each state of the two locks.
  for (unsigned extra : kIgnoredMasks)
    XGrabKey(display, keycode, mask | extra, root, False, GrabModeAsync, GrabModeAsync);
  // XGrabKey has no reply; the round trip brings any error in while the trap is still set.
  XSync(display, False);
  if (gdk_x11_display_error_trap_pop(gdk_display) != 0) {
    // Another client holds the key (BadAccess): give back the variants we did get.
    Ungrab(Grab{owner, id, keycode, mask});
    return false;
  }
  if (!filter_installed_) {
    gdk_window_add_filter(gdk_get_default_root_window(), &HotkeyGrabs::Filter, this);
    filter_installed_ = true;
  }
  grabs_.push_back(Grab{owner, id, keycode, mask});
  return true;
}

// XUngrabKey affects this client's grabs alone, so passing all four masks is harmless even when
// some were refused.
void HotkeyGrabs::Ungrab(const Grab& grab) {
  Display* display = XDisplay();
  GdkDisplay* gdk_display = gdk_display_get_default();
  gdk_x11_display_error_trap_push(gdk_display);
  for (unsigned extra : kIgnoredMasks)
    XUngrabKey(display, grab.keycode, grab.modifiers | extra, DefaultRootWindow(display));
  XSync(display, False);
  gdk_x11_display_error_trap_pop_ignored(gdk_display);
}

void HotkeyGrabs::Unregister(GtkNativeWindow* owner, int id) {
  if (PortalShortcuts* portal = Portal()) portal->Remove(owner, id);
  // The grabs are searched even after the portal was asked, since keys move here when it fails.
  auto it = std::find_if(grabs_.begin(), grabs_.end(), [&](const Grab& g) { return g.owner == owner && g.id == id; });
  if (it == grabs_.end()) return;
  Ungrab(*it);
  grabs_.erase(it);
}

void HotkeyGrabs::UnregisterAll(GtkNativeWindow* owner) {
  if (PortalShortcuts* portal = Portal()) portal->RemoveAll(owner);
  for (auto it = grabs_.begin(); it != grabs_.end();) {
    if (it->owner == owner) {
      Ungrab(*it);
      it = grabs_.erase(it);
    } else {
      ++it;
    }
  }
}

void HotkeyGrabs::DeliverSoon(GtkNativeWindow* owner, int id) {
  struct Press {
    HotkeyGrabs* grabs;
    GtkNativeWindow* owner;
    int id;
    guint source = 0;
  };
  auto* press = new Press{this, owner, id};
  // The source owns the Press: the last callback deletes it whether the press was delivered or the
  // source removed early.
  press->source = g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer data) -> gboolean {
        const auto* press = static_cast<Press*>(data);
        HotkeyGrabs* grabs = press->grabs;
        // The owner may have given the key back since the press, so its pointer is merely compared
        // until a grab or the portal confirms it.
        const bool held =
            std::any_of(grabs->grabs_.begin(), grabs->grabs_.end(),
                        [press](const Grab& g) { return g.owner == press->owner && g.id == press->id; }) ||
            (grabs->portal_ && grabs->portal_->Holds(press->owner, press->id));
        if (held) press->owner->events().HotkeyPressed(press->id);
        return G_SOURCE_REMOVE;
      },
      press,
      [](gpointer data) {
        auto* press = static_cast<Press*>(data);
        press->grabs->press_sources_.erase(press->source);
        delete press;
      });
  press_sources_.insert(press->source);
}

GdkFilterReturn HotkeyGrabs::Filter(GdkXEvent* xevent, GdkEvent*, gpointer self) {
  auto* grabs = static_cast<HotkeyGrabs*>(self);
  const auto* e = static_cast<const XEvent*>(xevent);
  if (e->type != KeyPress && e->type != KeyRelease) return GDK_FILTER_CONTINUE;
  const unsigned state = e->xkey.state & kRelevantMasks;
  for (const Grab& g : grabs->grabs_) {
    // Register refuses a second grab with the same keycode and mask, so at most one entry can
    // match.
    if (static_cast<int>(e->xkey.keycode) != g.keycode || state != g.modifiers) continue;
    if (e->type == KeyPress) grabs->DeliverSoon(g.owner, g.id);
    // The release is swallowed like the press, but delivers nothing.
    return GDK_FILTER_REMOVE;
  }
  return GDK_FILTER_CONTINUE;
}

}  // namespace gamebox::ui::gtk
