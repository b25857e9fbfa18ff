// A window's notification-area icon and its pop-up menus. The icon is a StatusNotifierItem
// where the session bus has a host that shows one (gtk_tray_status_notifier.cpp), an XEmbed tray
// icon otherwise; it moves between them as hosts come and go.
#include <utility>

#include "platform/codepage.h"
#include "platform/diagnostics.h"
#include "ui/backends/gtk/gtk_internal.h"
#include "ui/templates/names.h"

namespace gamebox::ui::gtk {
namespace {

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

gboolean TrayPress(GtkStatusIcon*, GdkEventButton* event, gpointer self) {
  auto* w = static_cast<GtkNativeWindow*>(self);
  if (event->type == GDK_2BUTTON_PRESS && event->button == 1 && w->alive())
    w->events().TrayNotification(kTrayLeftButtonDoubleClick);
  // The right button acts on its release, as the platform's icons do.
  return event->button == 3;
}

gboolean TrayRelease(GtkStatusIcon*, GdkEventButton* event, gpointer self) {
  auto* w = static_cast<GtkNativeWindow*>(self);
  if (!w->alive()) return TRUE;
  if (event->button == 1) w->events().TrayNotification(kTrayLeftButtonUp);
  if (event->button == 3) w->events().TrayNotification(kTrayRightButtonUp);
  return TRUE;
}

// The keyboard's menu key on the icon.
void TrayPopupMenu(GtkStatusIcon*, guint, guint, gpointer self) {
  auto* w = static_cast<GtkNativeWindow*>(self);
  if (w->alive()) w->events().TrayNotification(kTrayContextMenu);
}

}  // namespace

void GtkNativeWindow::SetTrayIcon(int id, std::span<const std::uint8_t> ico_file, const std::string& tip) {
  const bool first = !has_tray_;
  has_tray_ = true;
  tray_id_ = id;
  tray_tip_utf8_ = platform::GbkToUtf8(tip);
  if (GObjectPtr<GdkPixbuf> icon = PixbufFromBytes(ico_file)) tray_picture_ = std::move(icon);
  if (first) {
    // The host's calls become the notifications the XEmbed icon gives: its primary action
    // is the double-click, and a host that asks for the item's own menu gets the program's.
    StatusNotifierItem::Handlers handlers{
        .activate =
            [this] {
              if (alive()) events_.TrayNotification(kTrayLeftButtonDoubleClick);
            },
        .context_menu =
            [this] {
              if (alive()) events_.TrayNotification(kTrayContextMenu);
            },
        .menu_item =
            [this](int index) {
              if (alive()) events_.MenuItemChosen(names::kTrayMenu, index);
            },
        .shown_changed = [this] { ChooseTrayIcon(); },
    };
    status_item_ = StatusNotifierItem::Create(std::move(handlers), TrayMenuItems());
  }
  if (status_item_) status_item_->Set(ico_file, tray_tip_utf8_);
  if (tray_) ShowXEmbedLook();
  ChooseTrayIcon();
  if (first && !X11TrayManagerRunning() && !(status_item_ && status_item_->ShownByHost())) {
    platform::Diagnose("no tray is available; no tray icon until one starts");
  }
}

void GtkNativeWindow::ShowXEmbedLook() {
  if (tray_picture_) gtk_status_icon_set_from_pixbuf(tray_.get(), tray_picture_.get());
  gtk_status_icon_set_tooltip_text(tray_.get(), tray_tip_utf8_.c_str());
  gtk_status_icon_set_title(tray_.get(), tray_tip_utf8_.c_str());
}

void GtkNativeWindow::ChooseTrayIcon() {
  if (!has_tray_) return;
  const bool xembed = !(status_item_ && status_item_->ShownByHost());
  if (tray_choice_ != (xembed ? 1 : 2)) {
    platform::Diagnose(xembed ? "tray: an XEmbed icon (no StatusNotifier host)"
                              : "tray: a StatusNotifierItem, shown by the session's StatusNotifier host");
    tray_choice_ = xembed ? 1 : 2;
  }
  if (xembed && !tray_) {
    // Made only once it is to be shown: an icon shown and hidden at once can leave an empty
    // place behind in some trays.
    tray_ = Adopt(gtk_status_icon_new());
    g_signal_connect(tray_.get(), "button-press-event", G_CALLBACK(TrayPress), this);
    g_signal_connect(tray_.get(), "button-release-event", G_CALLBACK(TrayRelease), this);
    g_signal_connect(tray_.get(), "popup-menu", G_CALLBACK(TrayPopupMenu), this);
    ShowXEmbedLook();
  }
  if (tray_) gtk_status_icon_set_visible(tray_.get(), xembed);
}

// The items of the window's tray menu, exported with the StatusNotifierItem.
std::vector<std::string> GtkNativeWindow::TrayMenuItems() const {
  for (const MenuTemplate& m : tmpl_.menus)
    if (m.name == names::kTrayMenu) return m.items_utf8;
  return {};
}

void GtkNativeWindow::RemoveTrayIcon(int id) {
  if (has_tray_ && id == tray_id_) RemoveTray();
}

void GtkNativeWindow::RemoveTray() {
  status_item_.reset();
  has_tray_ = false;
  tray_choice_ = 0;
  tray_picture_.reset();
  if (!tray_) return;
  g_signal_handlers_disconnect_by_data(tray_.get(), this);
  gtk_status_icon_set_visible(tray_.get(), FALSE);
  tray_.reset();
}

G_GNUC_END_IGNORE_DEPRECATIONS

void GtkNativeWindow::TrackPopupMenu(std::string_view menu_name, Point at) {
  const MenuTemplate* tmpl = nullptr;
  for (const MenuTemplate& m : tmpl_.menus)
    if (m.name == menu_name) tmpl = &m;
  if (!tmpl) return;

  struct Tracking {
    int chosen = -1;
    bool closed = false;
  } tracking;
  GtkWidget* menu = gtk_menu_new();
  for (std::size_t i = 0; i < tmpl->items_utf8.size(); ++i) {
    GtkWidget* item = gtk_menu_item_new_with_label(tmpl->items_utf8[i].c_str());
    g_object_set_data(G_OBJECT(item), "gamebox-index", GINT_TO_POINTER(static_cast<int>(i)));
    g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem* item, gpointer data) {
                       static_cast<Tracking*>(data)->chosen =
                           GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), "gamebox-index"));
                     }),
                     &tracking);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  }
  g_signal_connect(menu, "deactivate",
                   G_CALLBACK(+[](GtkMenuShell*, gpointer data) { static_cast<Tracking*>(data)->closed = true; }),
                   &tracking);
  gtk_widget_show_all(menu);

  // The menu's top-left corner at the given screen point.
  GdkWindow* root = gdk_get_default_root_window();
  const GdkRectangle point{at.x, at.y, 1, 1};
  g_autoptr(GdkEvent) trigger = gtk_get_current_event();
  gtk_menu_popup_at_rect(GTK_MENU(menu), root, &point, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger);
  // Runs until the menu has closed (a choice, a click elsewhere, Esc); a menu that
  // could not take the pointer never opened.
  while (!tracking.closed && gtk_widget_get_mapped(menu)) g_main_context_iteration(nullptr, TRUE);
  // The item's activation runs in the same event as the menu's closing.
  const int chosen = tracking.chosen;
  g_signal_handlers_disconnect_matched(menu, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, &tracking);
  gtk_widget_destroy(menu);
  if (chosen >= 0 && alive()) events_.MenuItemChosen(menu_name, chosen);
}

// An XEmbed tray manager on the screen, or a StatusNotifier host on the session bus.
bool GtkBackend::TrayAvailable() { return X11TrayManagerRunning() || StatusNotifierHostRegistered(); }

}  // namespace gamebox::ui::gtk
