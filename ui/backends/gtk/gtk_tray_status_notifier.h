// A window's tray icon as a StatusNotifierItem on the session bus, for the panels that
// show those instead of (or besides) XEmbed icons; its menu goes out through a
// dbusmenu server.
#pragma once

#include <gio/gio.h>
#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ui/backends/gtk/gobject_ptr.h"

namespace gamebox::ui::gtk {

// One picture of an item's icon: `argb` holds width × height pixels, each as A, R, G, B
// bytes (ARGB32 in network byte order), rows top to bottom.
struct IconPixmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> argb;
  bool operator==(const IconPixmap&) const = default;
};

// Non-premultiplied RGB(A) rows (`channels` 3 or 4 bytes a pixel, `rowstride` bytes a row)
// as ARGB32 in network byte order; a pixel without alpha is opaque.
std::vector<std::uint8_t> ArgbFromRgbRows(const std::uint8_t* pixels, int width, int height, int rowstride,
                                          int channels);

// The icon file's picture scaled to each of `sizes` (square), in that order; empty when the
// bytes hold no picture.
std::vector<IconPixmap> IconPixmapsFromIco(std::span<const std::uint8_t> ico_file, std::span<const int> sizes);

// True when the session bus has a StatusNotifierWatcher with a host registered; asks it and
// waits for its answer (bounded). False without a session bus.
bool StatusNotifierHostRegistered();

class StatusNotifierItem {
 public:
  struct Handlers {
    std::function<void()> activate;       // the host's primary action (usually a left click)
    std::function<void()> context_menu;   // the host asks the item to show its own menu
    std::function<void(int)> menu_item;   // an item of the exported menu, by its index
    std::function<void()> shown_changed;  // ShownByHost() has changed
  };

  // Exports the item and its menu (`menu_items_utf8`, none for no menu) on the session bus
  // and registers it with the watcher whenever one is there. Null without a session bus.
  static std::unique_ptr<StatusNotifierItem> Create(Handlers handlers, const std::vector<std::string>& menu_items_utf8);
  ~StatusNotifierItem();  // unregisters everything it holds on the bus
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  // The icon (from icon-file bytes) and the title and tooltip text; the host is told.
  void Set(std::span<const std::uint8_t> ico_file, const std::string& title_utf8);
  // A host shows the item, or will as soon as the registration in progress is answered.
  bool ShownByHost() const { return watcher_present_ && host_registered_ && (registered_ || registering_); }

 private:
  StatusNotifierItem(GObjectPtr<GDBusConnection> bus, Handlers handlers);
  void ExportMenu(const std::vector<std::string>& items_utf8);
  void RegisterWithWatcher();
  void AskHostRegistered();
  void AfterStateChange(bool was_shown) const;
  void Defer(std::function<void()> action);  // runs it from the main loop, after the bus call is answered
  GVariant* Property(const char* name) const;
  void Emit(const char* signal);

  static void OnMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                           GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* OnGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                 GError**, gpointer self);
  static void OnNameAcquired(GDBusConnection*, const gchar*, gpointer self);
  static void OnNameLost(GDBusConnection*, const gchar*, gpointer self);
  static void OnWatcherAppeared(GDBusConnection*, const gchar*, const gchar*, gpointer self);
  static void OnWatcherVanished(GDBusConnection*, const gchar*, gpointer self);
  static void OnWatcherSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                              GVariant*, gpointer self);
  static void OnRegistered(GObject* source, GAsyncResult* result, gpointer self);
  static void OnHostAnswer(GObject* source, GAsyncResult* result, gpointer self);
  static gboolean RunDeferred(gpointer self);

  GObjectPtr<GDBusConnection> bus_;
  Handlers handlers_;
  std::string bus_name_;
  std::string menu_path_;  // "/" when there is no menu
  std::string title_utf8_;
  std::vector<IconPixmap> pixmaps_;
  GObjectPtr<GCancellable> cancellable_;
  guint object_id_ = 0;
  guint own_id_ = 0;
  guint watch_id_ = 0;
  guint signal_id_ = 0;
  guint deferred_source_ = 0;
  std::deque<std::function<void()>> deferred_;
  GObjectPtr<DbusmenuMenuitem> menu_root_;
  GObjectPtr<DbusmenuServer> menu_server_;  // released before the root it serves
  bool name_acquired_ = false;
  bool watcher_present_ = false;
  bool host_registered_ = false;
  bool registered_ = false;
  bool registering_ = false;
};

}  // namespace gamebox::ui::gtk
