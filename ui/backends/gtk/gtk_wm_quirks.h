// Weston's window manager for XWayland, and what the windows do differently under it.
//
// What it works around: that window manager places a mapped window itself and ignores
// the position of every later move. It puts a newly mapped window's frame (its visible
// top-left corner) where the window itself was at its map request, and only there; a
// utility window it places from wherever the window is when first drawn. It sets no
// _NET_FRAME_EXTENTS, and its frame window reaches beyond the visible frame by a shadow
// margin on every side, the same for every window; an undecorated window's frame window
// is that margin alone, so the margin is measured there.
//
// When it applies: the screen's window manager calls itself "Weston WM" when the backend
// starts; the backend then owns one WestonQuirks, and none on any other desktop.
//
// When it can go: once weston's window manager honours moves and sets the frame's
// extents, or once the Wayland session is tested on other compositors only.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>

#include "ui/types/types.h"

namespace gamebox::ui::gtk {

// True when the screen's window manager gives itself this name.
bool WindowManagerNamed(const char* name);

class WestonQuirks {
 public:
  // One for the default screen when its window manager is weston's; null otherwise.
  static std::unique_ptr<WestonQuirks> ForScreen();

  // What a tool window is there: a utility window would be placed where it was first drawn.
  static GdkWindowTypeHint ToolWindowType() { return GDK_WINDOW_TYPE_HINT_DIALOG; }

  // The shadow margin in logical pixels, -1 until an undecorated window has shown it.
  int shadow_margin() const { return shadow_margin_; }
  // Measures the margin on a mapped undecorated window whose frame window is that margin alone.
  void NoteShadowMargin(GdkWindow* undecorated);

  // The visible frame of a mapped window (logical pixels): the frame window less the margin.
  Rect VisibleFrame(GdkWindow* window, bool decorated);

  // Puts an unmapped window at `outer`'s corner behind the window manager's back, so
  // that its map places the frame there.
  static void PlaceAtNextMap(GdkWindow* window, const Rect& outer);

  // One window's way to its place: the toolkit's own requests on the way to a map race
  // with the window manager's answers, which move the window, so once it is mapped and
  // placed (unmapped earlier, its first picture would stay on the screen) it is mapped
  // again at `outer` with nothing in between, and again (three times at most) while the
  // window manager's own moves still land the frame elsewhere. Each map's placement is waited for
  // by a short timeout source, never by blocking the user-interface thread; `done` runs
  // once the window is where it belongs or the attempts are spent. Dropping the
  // placement ends it.
  class Placement {
   public:
    ~Placement();
    Placement(const Placement&) = delete;
    Placement& operator=(const Placement&) = delete;
    void Retarget(const Rect& outer) { outer_ = outer; }

   private:
    friend class WestonQuirks;
    Placement(WestonQuirks& quirks, GdkWindow* window, const Rect& outer, bool decorated, std::function<void()> done);
    static gboolean Tick(gpointer self);
    void MapAgain();
    bool AtTarget() const;

    WestonQuirks& quirks_;
    GdkWindow* window_;
    Rect outer_;
    bool decorated_;
    std::function<void()> done_;
    bool remapped_ = false;  // the map waited for is our own
    int attempts_ = 0;
    int ticks_ = 0;
    guint source_ = 0;
  };
  // For a window just mapped by the toolkit: waits for its placement, then maps it again.
  std::unique_ptr<Placement> PlaceMapped(GdkWindow* window, const Rect& outer, bool decorated,
                                         std::function<void()> done);
  // For a placed window: maps it again at once (its way out of full screen).
  std::unique_ptr<Placement> MapAgainAt(GdkWindow* window, const Rect& outer, bool decorated,
                                        std::function<void()> done);

 private:
  WestonQuirks() = default;
  int shadow_margin_ = -1;
};

}  // namespace gamebox::ui::gtk
