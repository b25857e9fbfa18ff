// The tray icon as a StatusNotifierItem: the item's object on the session bus under a name
// of its own, registered with the panel's watcher whenever one runs, and its menu exported
// by a dbusmenu server. Calls from the host are answered at once; what they do runs from the
// main loop afterwards, so that a nested loop (a menu, a question) never holds the bus call.
#include "ui/backends/gtk/gtk_tray_status_notifier.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <unistd.h>

#include <array>
#include <utility>

#include "platform/diagnostics.h"

namespace gamebox::ui::gtk {
namespace {

// Puts a tray item on the session bus and tracks, in a handful of flags, whether a panel shows it.
// Create exports the object and its menu before it asks for the bus name, because a host may read
// both as soon as it hears of that name. From then on the main loop drives the work: the name and
// the watcher can arrive in either order, and RegisterWithWatcher acts once both are there. A
// change in what ShownByHost says ends in AfterStateChange, which lets the window swap its XEmbed
// icon in or out. Host clicks travel through Defer to the window's handlers.
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kWatcherInterface = "org.kde.StatusNotifierWatcher";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuPath = "/StatusNotifierItem/Menu";
constexpr const char* kItemId = "gamebox";
// Bounds the calls to the watcher. StatusNotifierHostRegistered waits for its answer, so a hung
// watcher can hold the main loop for up to a second there.
constexpr int kBusTimeoutMs = 1000;
// Panels draw icons from about 16 to 48 pixels; the program icon is 64 × 64.
constexpr std::array<int, 5> kPixmapSizes = {16, 22, 32, 48, 64};

// The contract with the host: a property listed here needs a branch in Property that returns the
// same type, or reading it gives an error. No method has an out argument, which is why
// OnMethodCall can answer them all with an empty reply.
constexpr const char* kItemXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate">
      <arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/>
    </method>
    <method name="Scroll">
      <arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/>
    </method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// The returned info belongs to the node, so the node must stay alive as long as an object may be
// registered with it. Null when the XML does not parse; the constructor then registers nothing and
// Create gives up.
GDBusInterfaceInfo* ItemInterfaceInfo() {
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kItemXml, nullptr);  // parsed once, kept
  return node ? g_dbus_node_info_lookup_interface(node, kItemInterface) : nullptr;
}

// Returns a floating variant for the caller to hand on. The array type is named up front, so an
// empty list still gives a valid empty a(iiay), which the overlay, attention and tooltip pictures
// rely on.
GVariant* PixmapsVariant(const std::vector<IconPixmap>& pixmaps) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
  for (const IconPixmap& p : pixmaps) {
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, p.argb.data(), p.argb.size(), 1);
    // The @ takes the byte array as a ready-made variant, and the builder takes over its floating
    // reference.
    g_variant_builder_add(&builder, "(ii@ay)", p.width, p.height, bytes);
  }
  return g_variant_builder_end(&builder);
}

// The session bus when the session has one: an address in the environment or the bus socket
// in the runtime folder. A bus started on demand for this process alone would hold no panel.
GObjectPtr<GDBusConnection> SessionBus() {
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  // An address that is set but empty counts as missing, and the socket in the runtime folder
  // decides.
  if (!address || !*address) {
    g_autofree gchar* socket = g_build_filename(g_get_user_runtime_dir(), "bus", nullptr);
    if (!g_file_test(socket, G_FILE_TEST_EXISTS)) return nullptr;
  }
  return Adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
}

// Keeps the bus names of successive items in one process apart: in process 4242 the second item is
// called org.kde.StatusNotifierItem-4242-2.
int NextItemSerial() {
  static int serial = 0;
  return ++serial;
}

}  // namespace

// Turns RGB or RGBA rows into the tightly packed A, R, G, B byte order that IconPixmap carries:
// the RGB pixel 10, 20, 30 becomes 255, 10, 20, 30. Null pixels, an empty size or another channel
// count give an empty result.
std::vector<std::uint8_t> ArgbFromRgbRows(const std::uint8_t* pixels, int width, int height, int rowstride,
                                          int channels) {
  std::vector<std::uint8_t> argb;
  if (!pixels || width <= 0 || height <= 0 || (channels != 3 && channels != 4)) return argb;
  argb.reserve(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    // Rows may be padded, so the stride and not the width finds the next one: at width 2 with 3
    // channels and a stride of 8, the second row starts at byte 8, not 6.
    const std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * rowstride;
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* px = row + static_cast<std::ptrdiff_t>(x) * channels;
      argb.push_back(channels == 4 ? px[3] : 0xFF);
      argb.push_back(px[0]);
      argb.push_back(px[1]);
      argb.push_back(px[2]);
    }
  }
  return argb;
}

// Decodes the icon once and scales that one picture to each size. Undecodable data gives an empty
// list; a size that is not positive or cannot be scaled is left out, so the result can be shorter
// than `sizes`.
std::vector<IconPixmap> IconPixmapsFromIco(std::span<const std::uint8_t> ico_file, std::span<const int> sizes) {
  std::vector<IconPixmap> pixmaps;
  if (ico_file.empty()) return pixmaps;
  g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new();
  const bool decoded = gdk_pixbuf_loader_write(loader, ico_file.data(), ico_file.size(), nullptr);
  // The close comes first in the condition so that it also runs after a failed write: a loader
  // must be closed before it is released.
  if (!gdk_pixbuf_loader_close(loader, nullptr) || !decoded) return pixmaps;
  GdkPixbuf* picture = gdk_pixbuf_loader_get_pixbuf(loader);  // the loader's
  // ArgbFromRgbRows reads one byte per channel, so other sample depths are turned away here.
  if (!picture || gdk_pixbuf_get_bits_per_sample(picture) != 8) return pixmaps;
  for (const int size : sizes) {
    if (size <= 0) continue;
    g_autoptr(GdkPixbuf) scaled = gdk_pixbuf_scale_simple(picture, size, size, GDK_INTERP_BILINEAR);
    if (!scaled) continue;
    pixmaps.push_back({size, size,
                       ArgbFromRgbRows(gdk_pixbuf_read_pixels(scaled), size, size, gdk_pixbuf_get_rowstride(scaled),
                                       gdk_pixbuf_get_n_channels(scaled))});
  }
  return pixmaps;
}

// Blocks until the watcher answers or the timeout passes. No bus, no watcher, an error or an
// answer of the wrong type all count as no host.
bool StatusNotifierHostRegistered() {
  const GObjectPtr<GDBusConnection> bus = SessionBus();
  if (!bus) return false;
  // Without auto-start the question cannot itself launch a watcher; it only reaches one that
  // already runs.
  g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
      bus.get(), kWatcherName, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", kWatcherInterface, "IsStatusNotifierHostRegistered"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, kBusTimeoutMs, nullptr, nullptr);
  if (!reply) return false;
  g_autoptr(GVariant) value = nullptr;
  g_variant_get(reply, "(v)", &value);
  // The reply's outer type is checked by the call, but the variant inside may hold anything, and
  // reading a boolean from another type is an error in GLib.
  return g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
}

// ---- the item ----

std::unique_ptr<StatusNotifierItem> StatusNotifierItem::Create(Handlers handlers,
                                                               const std::vector<std::string>& menu_items_utf8) {
  // Null from here means no StatusNotifierItem at all, and the window stays with its XEmbed icon.
  GObjectPtr<GDBusConnection> bus = SessionBus();
  if (!bus) return nullptr;
  // The bus callbacks keep the item's raw address, so it lives on the heap and must not move.
  std::unique_ptr<StatusNotifierItem> item(new StatusNotifierItem(std::move(bus), std::move(handlers)));
  if (!item->object_id_) return nullptr;
  item->ExportMenu(menu_items_utf8);
  // A panel that is already there shows the item from the start: no XEmbed icon meanwhile.
  if (StatusNotifierHostRegistered()) item->watcher_present_ = item->host_registered_ = item->registering_ = true;
  GDBusConnection* connection = item->bus_.get();
  // Without queueing, a name that someone else owns is reported through OnNameLost instead of
  // being waited for. The callbacks run from the main loop, after Create has returned, so the
  // caller has stored the item by the time a handler fires.
  item->own_id_ = g_bus_own_name_on_connection(connection, item->bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                               OnNameAcquired, OnNameLost, item.get(), nullptr);
  item->signal_id_ =
      g_dbus_connection_signal_subscribe(connection, kWatcherName, kWatcherInterface, nullptr, kWatcherPath, nullptr,
                                         G_DBUS_SIGNAL_FLAGS_NONE, OnWatcherSignal, item.get(), nullptr);
  // Reports the present state first: a watcher that already runs leads to OnWatcherAppeared, a
  // missing one to OnWatcherVanished.
  item->watch_id_ = g_bus_watch_name_on_connection(connection, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                   OnWatcherAppeared, OnWatcherVanished, item.get(), nullptr);
  return item;
}

StatusNotifierItem::StatusNotifierItem(GObjectPtr<GDBusConnection> bus, Handlers handlers)
    : bus_(std::move(bus)),
      handlers_(std::move(handlers)),
      bus_name_("org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(NextItemSerial())),
      menu_path_("/"),
      cancellable_(Adopt(g_cancellable_new())) {
  // No setter is given, since every property in kItemXml is read-only.
  static const GDBusInterfaceVTable vtable = {OnMethodCall, OnGetProperty, nullptr, {}};
  if (GDBusInterfaceInfo* info = ItemInterfaceInfo()) {
    object_id_ = g_dbus_connection_register_object(bus_.get(), kItemPath, info, &vtable, this, nullptr, nullptr);
  }
}

// Also runs on an item whose object could not be registered, when Create drops it early; hence the
// test of each id.
StatusNotifierItem::~StatusNotifierItem() {
  // Calls still under way end with a cancelled error, and their callbacks return on it before they
  // touch the item.
  g_cancellable_cancel(cancellable_.get());
  if (deferred_source_) g_source_remove(deferred_source_);
  if (watch_id_) g_bus_unwatch_name(watch_id_);
  if (signal_id_) g_dbus_connection_signal_unsubscribe(bus_.get(), signal_id_);
  if (own_id_) g_bus_unown_name(own_id_);  // the watcher drops the item when its name goes
  if (object_id_) g_dbus_connection_unregister_object(bus_.get(), object_id_);
  menu_server_.reset();  // takes its object off the bus
  if (menu_root_) {
    // Whoever else may still hold an item reaches this item no more.
    for (GList* child = dbusmenu_menuitem_get_children(menu_root_.get()); child; child = child->next) {
      g_signal_handlers_disconnect_by_data(child->data, this);
    }
  }
  // The process may end right after this: the release of the name goes out first.
  g_dbus_connection_flush_sync(bus_.get(), nullptr, nullptr);
}

// With no items there is no server, and menu_path_ stays at "/", since an object path may not be
// empty.
void StatusNotifierItem::ExportMenu(const std::vector<std::string>& items_utf8) {
  if (items_utf8.empty()) return;
  menu_root_ = Adopt(dbusmenu_menuitem_new());
  for (std::size_t i = 0; i < items_utf8.size(); ++i) {
    const GObjectPtr<DbusmenuMenuitem> held = Adopt(dbusmenu_menuitem_new());  // until the root holds it
    DbusmenuMenuitem* item = held.get();
    dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL, items_utf8[i].c_str());
    // The position in the list is what the menu_item handler receives, so the order here must be
    // that of the window's tray menu: the third item reports 2.
    g_object_set_data(G_OBJECT(item), "gamebox-index", GINT_TO_POINTER(static_cast<int>(i)));
    g_signal_connect(item, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
                     G_CALLBACK(+[](DbusmenuMenuitem* item, guint, gpointer self) {
                       const int index = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), "gamebox-index"));
                       auto* sni = static_cast<StatusNotifierItem*>(self);
                       // The handler is copied into the action, so running it does not depend on
                       // the item still being there.
                       sni->Defer([handler = sni->handlers_.menu_item, index] {
                         if (handler) handler(index);
                       });
                     }),
                     this);
    dbusmenu_menuitem_child_append(menu_root_.get(), item);
  }
  menu_server_ = Adopt(dbusmenu_server_new(kMenuPath));
  // The root already has all its children at this point, so the first layout a host reads is
  // complete.
  dbusmenu_server_set_root(menu_server_.get(), menu_root_.get());
  menu_path_ = kMenuPath;
}

// The new values are stored before the signals go out, because these signals carry no data and a
// host answers them by reading the properties again. The pictures are remade and announced on
// every call, the title only when its text differs.
void StatusNotifierItem::Set(std::span<const std::uint8_t> ico_file, const std::string& title_utf8) {
  const bool changed_title = title_utf8 != title_utf8_;
  title_utf8_ = title_utf8;
  pixmaps_ = IconPixmapsFromIco(ico_file, kPixmapSizes);
  Emit("NewIcon");
  if (changed_title) {
    Emit("NewTitle");
    // The title is also the tooltip's text, so both have to be announced.
    Emit("NewToolTip");
  }
}

// Broadcasts to whoever listens, with no arguments. NewStatus carries a string and could not be
// sent this way.
void StatusNotifierItem::Emit(const char* signal) {
  g_dbus_connection_emit_signal(bus_.get(), nullptr, kItemPath, kItemInterface, signal, nullptr, nullptr);
}

// Returns a floating variant that GDBus takes over, or null for a name it does not know, which
// OnGetProperty turns into a bus error.
GVariant* StatusNotifierItem::Property(const char* name) const {
  const std::string_view n = name;
  if (n == "Category") return g_variant_new_string("ApplicationStatus");
  if (n == "Id") return g_variant_new_string(kItemId);
  if (n == "Title") return g_variant_new_string(title_utf8_.c_str());
  if (n == "Status") return g_variant_new_string("Active");
  if (n == "WindowId") return g_variant_new_int32(0);
  if (n == "IconPixmap") return PixmapsVariant(pixmaps_);
  if (n == "OverlayIconPixmap" || n == "AttentionIconPixmap") return PixmapsVariant({});
  if (n == "IconName" || n == "OverlayIconName" || n == "AttentionIconName" || n == "AttentionMovieName") {
    return g_variant_new_string("");
  }
  if (n == "ToolTip") {
    return g_variant_new("(s@a(iiay)ss)", "", PixmapsVariant({}), title_utf8_.c_str(), "");
  }
  // False tells the host that the item has a primary action; with true, a host may open the menu
  // on that click and never call Activate.
  if (n == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (n == "Menu") return g_variant_new_object_path(menu_path_.c_str());
  return nullptr;
}

GVariant* StatusNotifierItem::OnGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                            const gchar* name, GError** error, gpointer self) {
  GVariant* value = static_cast<StatusNotifierItem*>(self)->Property(name);
  if (!value) g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
  return value;
}

void StatusNotifierItem::OnMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                                      GVariant*, GDBusMethodInvocation* invocation, gpointer self) {
  auto* sni = static_cast<StatusNotifierItem*>(self);
  const std::string_view m = method;
  // The return uses up the invocation, so nothing after this line may touch it.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  // The host's pointer position is not needed: the menu goes where the pointer is.
  if (m == "Activate") {
    sni->Defer([handler = sni->handlers_.activate] {
      if (handler) handler();
    });
  } else if (m == "ContextMenu") {
    sni->Defer([handler = sni->handlers_.context_menu] {
      if (handler) handler();
    });
  }
  // SecondaryActivate (a middle click) and Scroll do nothing.
}

// Actions run in the order they came, one per pass of the main loop. A nonzero deferred_source_
// means a pass is already due, so at most one is scheduled at a time.
void StatusNotifierItem::Defer(std::function<void()> action) {
  deferred_.push_back(std::move(action));
  if (!deferred_source_) deferred_source_ = g_idle_add(RunDeferred, this);
}

gboolean StatusNotifierItem::RunDeferred(gpointer self) {
  auto* sni = static_cast<StatusNotifierItem*>(self);
  // Moved out of the queue before it runs, so the action survives the item's destruction. The next
  // pass is scheduled beforehand as well: with two actions waiting, the second can still run while
  // the first sits in a menu's nested loop.
  std::function<void()> action = std::move(sni->deferred_.front());
  sni->deferred_.pop_front();
  // The action may remove the tray icon and this item with it: nothing of it is touched after.
  sni->deferred_source_ = sni->deferred_.empty() ? 0 : g_idle_add(RunDeferred, sni);
  action();
  return G_SOURCE_REMOVE;
}

// ---- the watcher ----

void StatusNotifierItem::AfterStateChange(bool was_shown) const {
  if (ShownByHost() != was_shown && handlers_.shown_changed) handlers_.shown_changed();
}

// Called when the name is acquired and when a watcher appears; it returns quietly while the other
// of the two is still missing.
void StatusNotifierItem::RegisterWithWatcher() {
  if (!name_acquired_ || !watcher_present_) return;
  const bool was_shown = ShownByHost();
  // Marks the time until the watcher answers; OnRegistered replaces it with the result.
  registering_ = true;
  g_dbus_connection_call(bus_.get(), kWatcherName, kWatcherPath, kWatcherInterface, "RegisterStatusNotifierItem",
                         g_variant_new("(s)", bus_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                         kBusTimeoutMs, cancellable_.get(), OnRegistered, this);
  AfterStateChange(was_shown);
}

void StatusNotifierItem::OnRegistered(GObject* source, GAsyncResult* result, gpointer self) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  // This test must stay ahead of any use of `self`, which by then points to a destroyed item.
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;  // the item is gone
  auto* sni = static_cast<StatusNotifierItem*>(self);
  const bool was_shown = sni->ShownByHost();
  sni->registering_ = false;
  sni->registered_ = reply != nullptr;
  if (!reply) platform::Diagnose("tray: the StatusNotifier watcher refused the item");
  sni->AfterStateChange(was_shown);
}

// The counterpart of StatusNotifierHostRegistered that does not wait: the answer arrives in
// OnHostAnswer.
void StatusNotifierItem::AskHostRegistered() {
  g_dbus_connection_call(bus_.get(), kWatcherName, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", kWatcherInterface, "IsStatusNotifierHostRegistered"),
                         G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kBusTimeoutMs, cancellable_.get(),
                         OnHostAnswer, this);
}

void StatusNotifierItem::OnHostAnswer(GObject* source, GAsyncResult* result, gpointer self) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
  auto* sni = static_cast<StatusNotifierItem*>(self);
  // A failed call or an answer of the wrong type leaves this false, so a watcher that cannot say
  // is treated as having no host.
  bool registered = false;
  if (reply) {
    g_autoptr(GVariant) value = nullptr;
    g_variant_get(reply, "(v)", &value);
    registered = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
  }
  const bool was_shown = sni->ShownByHost();
  sni->host_registered_ = registered;
  sni->AfterStateChange(was_shown);
}

void StatusNotifierItem::OnNameAcquired(GDBusConnection*, const gchar*, gpointer self) {
  auto* sni = static_cast<StatusNotifierItem*>(self);
  sni->name_acquired_ = true;
  sni->RegisterWithWatcher();
}

void StatusNotifierItem::OnNameLost(GDBusConnection*, const gchar*, gpointer self) {
  auto* sni = static_cast<StatusNotifierItem*>(self);
  const bool was_shown = sni->ShownByHost();
  // What is known of the watcher and its host is kept, as it does not depend on our name; if the
  // name is acquired later, registration can go ahead at once.
  sni->name_acquired_ = sni->registered_ = sni->registering_ = false;
  platform::Diagnose("tray: no bus name for the StatusNotifierItem");
  sni->AfterStateChange(was_shown);
}

void StatusNotifierItem::OnWatcherAppeared(GDBusConnection*, const gchar*, const gchar*, gpointer self) {
  auto* sni = static_cast<StatusNotifierItem*>(self);
  const bool was_shown = sni->ShownByHost();
  sni->watcher_present_ = true;
  sni->registered_ = false;  // a new watcher knows nothing of us
  sni->AskHostRegistered();
  sni->RegisterWithWatcher();
  // RegisterWithWatcher may have reported the same change already. A second report does no more
  // than make ChooseTrayIcon apply the same choice again.
  sni->AfterStateChange(was_shown);
}

void StatusNotifierItem::OnWatcherVanished(GDBusConnection*, const gchar*, gpointer self) {
  auto* sni = static_cast<StatusNotifierItem*>(self);
  const bool was_shown = sni->ShownByHost();
  // The name is still ours and name_acquired_ stays set, so a restarted panel gets the item
  // registered as soon as its watcher appears.
  sni->watcher_present_ = sni->host_registered_ = sni->registered_ = sni->registering_ = false;
  sni->AfterStateChange(was_shown);
}

// The subscription names no signal, so everything the watcher emits on its interface arrives here,
// and news of other programs' items is passed over.
void StatusNotifierItem::OnWatcherSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                         const gchar* signal, GVariant*, gpointer self) {
  const std::string_view s = signal;
  // A host that comes or goes may not be the only one: the watcher is asked again.
  if (s == "StatusNotifierHostRegistered" || s == "StatusNotifierHostUnregistered") {
    static_cast<StatusNotifierItem*>(self)->AskHostRegistered();
  }
}

}  // namespace gamebox::ui::gtk
