// System-wide hotkeys in a Wayland session. The program's windows live on XWayland,
// where a key grab on the root window sees only keys typed into X11 windows; a
// Wayland program with the focus gets the rest. Where the desktop offers the
// global-shortcuts portal, the keys are bound there instead: the compositor then
// reports them whichever program has the focus.
//
// The portal's protocol: CreateSession and BindShortcuts each return a request object
// whose Response signal carries the outcome; Activated reports a press. The shortcuts go
// out with both calls: some desktops read them from the session's options only and answer
// BindShortcuts with an empty list, others read them from BindShortcuts. The keys count
// as bound only when the answer names every one of them; a session or binding that fails
// hands every key back to the X11 grabs.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "platform/diagnostics.h"
#include "ui/backends/gtk/gtk_internal.h"

namespace gamebox::ui::gtk {
namespace {

constexpr char kPortalName[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kShortcutsInterface[] = "org.freedesktop.portal.GlobalShortcuts";
constexpr char kRequestInterface[] = "org.freedesktop.portal.Request";
// How long the desktop may take to create the session and bind the keys, a question
// to the user included.
constexpr guint kAnswerSeconds = 60;

bool WaylandSession() {
  const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
  const char* session_type = std::getenv("XDG_SESSION_TYPE");
  return (wayland_display && *wayland_display) || (session_type && std::strcmp(session_type, "wayland") == 0);
}

// The shortcut's name and the trigger it asks for, in the portal's notation.
bool ShortcutFor(int modifiers, int virtual_key, std::string& id, std::string& trigger) {
  std::string key;
  if (virtual_key >= 112 && virtual_key <= 135) {
    key = "F" + std::to_string(virtual_key - 111);
  } else if (virtual_key == 27) {
    key = "Escape";
  } else if ((virtual_key >= 'A' && virtual_key <= 'Z') || (virtual_key >= '0' && virtual_key <= '9')) {
    key = std::string(1, static_cast<char>(virtual_key));
  } else {
    return false;
  }
  const bool ctrl = (modifiers & kModifierControl) != 0;
  trigger = (ctrl ? "CTRL+" : "") + key;
  id = (ctrl ? "ctrl-" : "") + key;
  for (char& c : id) c = static_cast<char>(g_ascii_tolower(c));
  return true;
}

}  // namespace

void HotkeyDiagnostic(const char* line) { platform::Diagnose(line); }

std::unique_ptr<PortalShortcuts> PortalShortcuts::ForSession(HotkeyGrabs& hotkeys) {
  if (!WaylandSession()) {
    HotkeyDiagnostic("hotkeys: X11 key grabs (not a Wayland session)");
    return nullptr;
  }
  GObjectPtr<GDBusConnection> bus = Adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!bus) {
    HotkeyDiagnostic("hotkeys: X11 key grabs (Wayland session without a session bus)");
    return nullptr;
  }
  g_autoptr(GVariant) reply =
      g_dbus_connection_call_sync(bus.get(), kPortalName, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
                                  g_variant_new("(ss)", kShortcutsInterface, "version"), G_VARIANT_TYPE("(v)"),
                                  G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  if (!reply) {
    HotkeyDiagnostic("hotkeys: X11 key grabs (the desktop offers no global-shortcuts portal)");
    return nullptr;
  }
  HotkeyDiagnostic("hotkeys: global-shortcuts portal (Wayland session)");
  return std::unique_ptr<PortalShortcuts>(new PortalShortcuts(std::move(bus), hotkeys));
}

PortalShortcuts::PortalShortcuts(GObjectPtr<GDBusConnection> bus, HotkeyGrabs& hotkeys)
    : bus_(std::move(bus)), cancellable_(Adopt(g_cancellable_new())), hotkeys_(hotkeys) {
  // Request objects are named after our unique bus name: ":1.42" gives "1_42".
  sender_ = g_dbus_connection_get_unique_name(bus_.get()) + 1;
  for (char& c : sender_)
    if (c == '.') c = '_';
  activated_subscription_ = g_dbus_connection_signal_subscribe(
      bus_.get(), kPortalName, kShortcutsInterface, "Activated", kPortalPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      &PortalShortcuts::OnActivated, this, nullptr);
}

PortalShortcuts::~PortalShortcuts() {
  g_cancellable_cancel(cancellable_.get());
  EndResponse();
  g_dbus_connection_signal_unsubscribe(bus_.get(), activated_subscription_);
  if (bind_source_ != 0) g_source_remove(bind_source_);
  if (answer_timeout_ != 0) g_source_remove(answer_timeout_);
  if (!session_.empty()) {
    CloseSession();
    g_dbus_connection_flush_sync(bus_.get(), nullptr, nullptr);
  }
}

void PortalShortcuts::CloseSession() {
  if (session_.empty()) return;
  g_dbus_connection_call(bus_.get(), kPortalName, session_.c_str(), "org.freedesktop.portal.Session", "Close", nullptr,
                         nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  session_.clear();
  bound_.clear();
}

bool PortalShortcuts::Add(GtkNativeWindow* owner, int id, int modifiers, int virtual_key) {
  Binding b{owner, id, modifiers, virtual_key, {}, {}};
  if (!ShortcutFor(modifiers, virtual_key, b.shortcut, b.trigger)) return false;
  for (const Binding& other : bindings_)
    if (other.shortcut == b.shortcut) return false;  // already ours
  bindings_.push_back(std::move(b));
  // The four keys come one after the other: bind them together once they are all in.
  if (bind_source_ == 0) bind_source_ = g_idle_add(&PortalShortcuts::BindSoon, this);
  return true;
}

void PortalShortcuts::Remove(GtkNativeWindow* owner, int id) {
  for (auto it = bindings_.begin(); it != bindings_.end(); ++it) {
    if (it->owner == owner && it->id == id) {
      bindings_.erase(it);
      return;
    }
  }
}

void PortalShortcuts::RemoveAll(GtkNativeWindow* owner) {
  std::erase_if(bindings_, [owner](const Binding& b) { return b.owner == owner; });
}

gboolean PortalShortcuts::BindSoon(gpointer self) {
  auto* portal = static_cast<PortalShortcuts*>(self);
  portal->bind_source_ = 0;
  portal->Bind();
  return G_SOURCE_REMOVE;
}

std::string PortalShortcuts::NextToken() { return "gamebox" + std::to_string(++token_serial_); }

guint PortalShortcuts::AwaitResponse(const std::string& token, GDBusSignalCallback callback) {
  const std::string path = std::string(kPortalPath) + "/request/" + sender_ + "/" + token;
  // Subscribed before the call, so a quick answer is not missed.
  return g_dbus_connection_signal_subscribe(bus_.get(), kPortalName, kRequestInterface, "Response", path.c_str(),
                                            nullptr, G_DBUS_SIGNAL_FLAGS_NONE, callback, this, nullptr);
}

void PortalShortcuts::Bind() {
  if (failed_ || bindings_.empty()) return;
  bool all_bound = !session_.empty();
  for (const Binding& b : bindings_)
    if (!bound_.contains(b.shortcut)) all_bound = false;
  if (all_bound || busy_) return;
  busy_ = true;
  // A new key: the session is bound once, so a new one takes the whole set.
  CloseSession();
  // A desktop that never answers (no one to confirm its dialog) leaves the keys to the grabs.
  if (answer_timeout_ == 0)
    answer_timeout_ = g_timeout_add_seconds(
        kAnswerSeconds,
        [](gpointer self) -> gboolean {
          auto* portal = static_cast<PortalShortcuts*>(self);
          portal->answer_timeout_ = 0;
          if (portal->busy_) portal->FallBack("the desktop did not answer");
          return G_SOURCE_REMOVE;
        },
        this);
  const std::string token = NextToken();
  response_subscription_ = AwaitResponse(token, &PortalShortcuts::OnSessionCreated);
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string(NextToken().c_str()));
  g_variant_builder_add(&options, "{sv}", "shortcuts", ShortcutList());
  g_dbus_connection_call(bus_.get(), kPortalName, kPortalPath, kShortcutsInterface, "CreateSession",
                         g_variant_new("(a{sv})", &options), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1,
                         cancellable_.get(), &PortalShortcuts::OnCallDone, this);
}

void PortalShortcuts::OnCallDone(GObject* source, GAsyncResult* result, gpointer self) {
  auto* portal = static_cast<PortalShortcuts*>(self);
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  // The outcome comes as the request's Response; a cancelled call's portal is gone.
  if (reply || g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
  portal->FallBack("the portal refused the call");
}

void PortalShortcuts::OnSessionCreated(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                       GVariant* parameters, gpointer self) {
  auto* portal = static_cast<PortalShortcuts*>(self);
  g_autoptr(GVariant) results = portal->TakeResponse(parameters);
  std::string session;
  if (g_autoptr(GVariant) handle = results ? g_variant_lookup_value(results, "session_handle", nullptr) : nullptr) {
    // A string in the portal's documentation, an object path in some versions.
    if (g_variant_is_of_type(handle, G_VARIANT_TYPE_STRING) || g_variant_is_of_type(handle, G_VARIANT_TYPE_OBJECT_PATH))
      session = g_variant_get_string(handle, nullptr);
  }
  if (session.empty()) {
    portal->FallBack("no global-shortcuts session");
    return;
  }
  portal->session_ = session;
  portal->BindAll();
}

GVariant* PortalShortcuts::ShortcutList() const {
  GVariantBuilder shortcuts;
  g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
  for (const Binding& b : bindings_) {
    GVariantBuilder props;
    g_variant_builder_init(&props, G_VARIANT_TYPE_VARDICT);
    const std::string description = "gamebox " + b.trigger;
    g_variant_builder_add(&props, "{sv}", "description", g_variant_new_string(description.c_str()));
    g_variant_builder_add(&props, "{sv}", "preferred_trigger", g_variant_new_string(b.trigger.c_str()));
    g_variant_builder_add(&shortcuts, "(s@a{sv})", b.shortcut.c_str(), g_variant_builder_end(&props));
  }
  return g_variant_builder_end(&shortcuts);
}

void PortalShortcuts::BindAll() {
  pending_.clear();
  std::string parent;
  for (const Binding& b : bindings_) {
    pending_.insert(b.shortcut);
    if (parent.empty() && b.owner) {
      char xid[32];
      std::snprintf(xid, sizeof xid, "x11:%lx", static_cast<unsigned long>(b.owner->Handle()));
      parent = xid;
    }
  }
  const std::string token = NextToken();
  response_subscription_ = AwaitResponse(token, &PortalShortcuts::OnShortcutsBound);
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_dbus_connection_call(
      bus_.get(), kPortalName, kPortalPath, kShortcutsInterface, "BindShortcuts",
      g_variant_new("(o@a(sa{sv})sa{sv})", session_.c_str(), ShortcutList(), parent.c_str(), &options),
      G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(), &PortalShortcuts::OnCallDone, this);
}

void PortalShortcuts::OnShortcutsBound(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                       GVariant* parameters, gpointer self) {
  auto* portal = static_cast<PortalShortcuts*>(self);
  g_autoptr(GVariant) results = portal->TakeResponse(parameters);
  if (!results) {
    portal->FallBack("the desktop did not bind the shortcuts");
    return;
  }
  // The answer lists the shortcuts the desktop holds for the session.
  std::set<std::string> held;
  if (g_autoptr(GVariant) list = g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})"))) {
    GVariantIter iter;
    g_variant_iter_init(&iter, list);
    const gchar* shortcut = nullptr;
    while (g_variant_iter_next(&iter, "(&s@a{sv})", &shortcut, nullptr)) held.insert(shortcut);
  }
  const auto missing = std::count_if(portal->pending_.begin(), portal->pending_.end(),
                                     [&held](const std::string& shortcut) { return !held.contains(shortcut); });
  if (missing > 0) {
    const std::string why = "the desktop bound " + std::to_string(portal->pending_.size() - missing) + " of the " +
                            std::to_string(portal->pending_.size()) + " shortcuts";
    portal->FallBack(why.c_str());
    return;
  }
  portal->bound_ = portal->pending_;
  portal->pending_.clear();
  portal->busy_ = false;
  if (portal->answer_timeout_ != 0) g_source_remove(portal->answer_timeout_);
  portal->answer_timeout_ = 0;
  HotkeyDiagnostic("hotkeys: bound through the global-shortcuts portal");
  portal->Bind();  // keys added meanwhile
}

void PortalShortcuts::EndResponse() {
  if (response_subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_.get(), response_subscription_);
  response_subscription_ = 0;
}

GVariant* PortalShortcuts::TakeResponse(GVariant* parameters) {
  EndResponse();
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return nullptr;
  guint32 code = 2;  // 0 success, 1 declined by the user, 2 ended otherwise
  g_autoptr(GVariant) results = nullptr;
  g_variant_get(parameters, "(u@a{sv})", &code, &results);
  return code == 0 ? static_cast<GVariant*>(g_steal_pointer(&results)) : nullptr;
}

bool PortalShortcuts::Holds(const GtkNativeWindow* owner, int id) const {
  return std::any_of(bindings_.begin(), bindings_.end(),
                     [&](const Binding& b) { return b.owner == owner && b.id == id; });
}

void PortalShortcuts::FallBack(const char* why) {
  if (failed_) return;
  failed_ = true;
  busy_ = false;
  std::string line = std::string("hotkeys: X11 key grabs (") + why + ")";
  HotkeyDiagnostic(line.c_str());
  // Nothing stays half bound at the desktop: a key it does hold would act twice.
  CloseSession();
  pending_.clear();
  // Every key registered so far becomes a grab; later ones go there directly.
  for (const Binding& b : bindings_) hotkeys_.RegisterX11(b.owner, b.id, b.modifiers, b.virtual_key);
  bindings_.clear();
}

void PortalShortcuts::OnActivated(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                  GVariant* parameters, gpointer self) {
  auto* portal = static_cast<PortalShortcuts*>(self);
  const gchar* session = nullptr;
  const gchar* shortcut = nullptr;
  guint64 timestamp = 0;
  g_autoptr(GVariant) options = nullptr;
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) return;
  g_variant_get(parameters, "(&o&st@a{sv})", &session, &shortcut, &timestamp, &options);
  if (portal->failed_ || portal->session_ != session) return;
  for (const Binding& b : portal->bindings_) {
    if (b.shortcut != shortcut) continue;
    portal->hotkeys_.DeliverSoon(b.owner, b.id);
    return;
  }
}

}  // namespace gamebox::ui::gtk
