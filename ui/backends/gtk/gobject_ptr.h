// Owning holders for GObject references, so that no return path leaks one. Locals of
// boxed types use GLib's own g_autoptr / g_autofree.
#pragma once

#include <glib-object.h>

#include <memory>

namespace gamebox::ui::gtk {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

// Holds one reference (a full one, or a floating one sunk on adoption by the caller).
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes over a reference the caller already owns (a "transfer full" result).
template <typename T>
GObjectPtr<T> Adopt(T* object) {
  return GObjectPtr<T>(object);
}

// Takes a reference of its own, for an object that must outlive a handler's nested loops.
template <typename T>
GObjectPtr<T> AddRef(T* object) {
  return GObjectPtr<T>(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

}  // namespace gamebox::ui::gtk
