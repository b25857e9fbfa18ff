// The backend's process-wide operations: start-up, loops, message boxes, the screen,
// finding windows by title and ending the process.
#include "ui/backends/gtk/gtk_backend.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/codepage.h"
#include "ui/backends/gtk/gtk_internal.h"
#include "ui/resources/resources.h"

// X11 last: its macros (None, Font) clash with the names of the templates.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace gamebox::ui::gtk {

std::unique_ptr<WindowBackend> CreateBackend(int* argc, char*** argv,
                                             const platform::linux_::PageEngineFolders& folders,
                                             std::string game_webgl_setting,
                                             std::unique_ptr<platform::GlRendererProbe> (*start_gl_renderer_probe)()) {
  // The animation player talks to the X server from a thread of its own.
  XInitThreads();
  // Hotkeys, the tray and finding windows by title are X11 services.
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(argc, argv)) return nullptr;
  auto backend = std::make_unique<GtkBackend>(folders, std::move(game_webgl_setting));
  backend->page_engine().Start(start_gl_renderer_probe);
  return backend;
}

GObjectPtr<GdkPixbuf> PixbufFromBytes(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return nullptr;
  g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new();
  if (gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    return AddRef(gdk_pixbuf_loader_get_pixbuf(loader));  // ours; the loader's goes with the loader
  }
  gdk_pixbuf_loader_close(loader, nullptr);
  return nullptr;
}

std::span<const std::uint8_t> PictureBytes(ImageId id, int screen_scale, int* picture_scale) {
  *picture_scale = 1;
  if (screen_scale >= 2) {
    if (const auto twice = ImageBytesAtTwice(id); !twice.empty()) {
      *picture_scale = 2;
      return twice;
    }
  }
  return ImageBytes(id);
}

Picture LoadPicture(ImageId id, int screen_scale) {
  Picture picture;
  picture.pixbuf = PixbufFromBytes(PictureBytes(id, screen_scale, &picture.scale));
  return picture;
}

GtkBackend::GtkBackend(const platform::linux_::PageEngineFolders& folders, std::string game_webgl_setting)
    : page_engine_(folders, std::move(game_webgl_setting)) {}
GtkBackend::~GtkBackend() = default;

std::unique_ptr<NativeWindow> GtkBackend::CreateWindow(const WindowTemplate& tmpl, Rect rect, WindowEvents& events) {
  return std::make_unique<GtkNativeWindow>(*this, tmpl, rect, events);
}

void GtkBackend::Unregister(GtkNativeWindow* window) {
  windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
}

bool GtkBackend::Owns(const GtkNativeWindow* window) const {
  return std::find(windows_.begin(), windows_.end(), window) != windows_.end();
}

namespace {

GdkMonitor* PrimaryMonitor() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  return monitor;
}

}  // namespace

Size GtkBackend::ScreenSize() {
  if (GdkMonitor* monitor = PrimaryMonitor()) {
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    return Size{area.width, area.height};
  }
  GdkScreen* screen = gdk_screen_get_default();
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  return Size{gdk_screen_get_width(screen), gdk_screen_get_height(screen)};
  G_GNUC_END_IGNORE_DEPRECATIONS
}

Point GtkBackend::CursorPos() {
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return {};
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  return Point{x, y};
}

GtkWindow* GtkBackend::MessageBoxOwner() const {
  // The window that asked is the one with the focus; without one, the newest shown window.
  for (GtkNativeWindow* window : windows_) {
    if (gtk_window_is_active(GTK_WINDOW(window->gtk_window()))) return GTK_WINDOW(window->gtk_window());
  }
  for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {  // NOLINT(modernize-loop-convert): newest first
    if (gtk_widget_get_visible((*it)->gtk_window())) return GTK_WINDOW((*it)->gtk_window());
  }
  return nullptr;
}

MessageBoxAnswer GtkBackend::MessageBox(const std::string& text, const std::string& caption, MessageBoxKind kind) {
  // The box belongs to the window that asked: it stays above it and opens centred on it.
  return RunMessageBox(MessageBoxOwner(), text, caption, kind, nullptr);
}

MessageBoxAnswer GtkBackend::PageMessageBox(NativeWindow& owner, const std::string& text, const std::string& caption,
                                            MessageBoxKind kind, std::string* input) {
  return RunMessageBox(GTK_WINDOW(static_cast<GtkNativeWindow&>(owner).gtk_window()), text, caption, kind, input);
}

MessageBoxAnswer GtkBackend::RunMessageBox(GtkWindow* owner, const std::string& text, const std::string& caption,
                                           MessageBoxKind kind, std::string* input) {
  const std::string text_utf8 = platform::GbkToUtf8(text);
  GtkWidget* dialog =
      gtk_message_dialog_new(owner, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER, GTK_BUTTONS_NONE, "%s", text_utf8.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), platform::GbkToUtf8(caption).c_str());
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  // As the system's own box: a close button in the caption, nothing to minimise or maximise.
  MakeCloseOnlyFrame(dialog, GDK_WINDOW_TYPE_HINT_DIALOG);
  // The system's own box labels its buttons in Chinese whatever the locale.
  GtkWidget* ok = gtk_dialog_add_button(GTK_DIALOG(dialog), "确定", GTK_RESPONSE_OK);
  GtkWidget* focus = ok;
  if (kind == MessageBoxKind::Confirm) {
    GtkWidget* cancel = gtk_dialog_add_button(GTK_DIALOG(dialog), "取消", GTK_RESPONSE_CANCEL);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    focus = cancel;
  } else {
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  }
  // A page's prompt: its entry under the text, Return in it answering OK.
  GtkWidget* entry = nullptr;
  if (input != nullptr) {
    entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(entry), platform::GbkToUtf8(*input).c_str());
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    gtk_box_pack_end(GTK_BOX(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))), entry, FALSE, FALSE, 0);
    focus = entry;
  }
  CentreFramedOver(GTK_WINDOW(dialog), owner);
  gtk_widget_show_all(dialog);
  // Return presses the focused button: Cancel for a question, OK for a notice.
  gtk_widget_grab_focus(focus);
  gtk_window_present_with_time(GTK_WINDOW(dialog), gdk_x11_get_server_time(gtk_widget_get_window(dialog)));
  // Run by hand, not by gtk_dialog_run, which ends the question when the box is hidden:
  // the boss key hides an open question and shows it again later. Esc and the close box
  // answer GTK_RESPONSE_DELETE_EVENT: a decline.
  struct Answer {
    gint response = GTK_RESPONSE_NONE;
    bool given = false;
  } answer;
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog*, gint response, gpointer data) {
                     auto* a = static_cast<Answer*>(data);
                     if (a->given) return;
                     a->response = response;
                     a->given = true;
                   }),
                   &answer);
  // The box stays until it is destroyed below; the close box only answers.
  g_signal_connect(dialog, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                     auto* a = static_cast<Answer*>(data);
                     if (!a->given) {
                       a->response = GTK_RESPONSE_DELETE_EVENT;
                       a->given = true;
                     }
                     return TRUE;
                   }),
                   &answer);
  open_boxes_.push_back(dialog);
  RunNestedLoop([&answer] { return answer.given; });
  open_boxes_.erase(std::remove(open_boxes_.begin(), open_boxes_.end(), dialog), open_boxes_.end());
  g_signal_handlers_disconnect_by_data(dialog, &answer);
  if (entry != nullptr && answer.response == GTK_RESPONSE_OK)
    *input = platform::Utf8ToGbk(gtk_entry_get_text(GTK_ENTRY(entry)));
  gtk_widget_destroy(dialog);
  return answer.response == GTK_RESPONSE_OK ? MessageBoxAnswer::Ok : MessageBoxAnswer::Cancel;
}

void GtkBackend::ShowMessageBoxes(bool shown) {
  for (GtkWidget* box : open_boxes_) {
    if (!shown) {
      gtk_widget_hide(box);
      continue;
    }
    gtk_widget_show(box);
    gtk_window_present_with_time(GTK_WINDOW(box), gdk_x11_get_server_time(gtk_widget_get_window(box)));
  }
}

void GtkBackend::RunLoop() {
  if (quit_requested_) {
    quit_requested_ = false;
    return;
  }
  gtk_main();
}

void GtkBackend::Quit() {
  if (gtk_main_level() > 0) {
    gtk_main_quit();
  } else {
    quit_requested_ = true;
  }
}

void GtkBackend::RunNestedLoop(const std::function<bool()>& done) {
  while (!done()) g_main_context_iteration(nullptr, TRUE);
}

void GtkBackend::Post(std::function<void()> task) {
  auto* heap = new std::function<void()>(std::move(task));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

namespace {
// Beyond this the splash would stay visibly longer than its second.
constexpr int kPageStartBoundMs = 150;
}  // namespace

void GtkBackend::Sleep(int milliseconds) {
  // The wait itself processes nothing. A window shown just before it gets its first
  // paint first (bounded), or the splash would show an empty frame for its second.
  const gint64 paint_deadline = g_get_monotonic_time() + gint64{500} * 1000;
  auto awaiting_paint = [this] {
    return std::any_of(windows_.begin(), windows_.end(),
                       [](const GtkNativeWindow* w) { return w->AwaitingFirstPaint(); });
  };
  while (awaiting_paint() && g_get_monotonic_time() < paint_deadline) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  }
  // The page process started by the first view needs this thread's events to begin its
  // initialisation; once it has, its own start-up runs on during the wait.
  page_engine_.AwaitPageProcessStart(kPageStartBoundMs);
  gdk_display_flush(gdk_display_get_default());
  if (milliseconds > 0) g_usleep(static_cast<gulong>(milliseconds) * 1000);
}

namespace {

std::string WindowTitle(Display* display, Window window) {
  const Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display, window, net_wm_name, 0, 4096, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data && type == utf8) {
    title.assign(reinterpret_cast<char*>(data), count);
  } else {
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
      title = name;
      XFree(name);
    }
  }
  if (data) XFree(data);
  return title;
}

// The managed top-level windows, top-most first.
std::vector<Window> ClientWindowsTopFirst(Display* display) {
  std::vector<Window> out;
  const Atom stacking = XInternAtom(display, "_NET_CLIENT_LIST_STACKING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, DefaultRootWindow(display), stacking, 0, 65536, False, XA_WINDOW, &type, &format,
                         &count, &after, &data) == Success &&
      data && format == 32) {
    const auto* ids = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long i = count; i > 0; --i) out.push_back(static_cast<Window>(ids[i - 1]));
  }
  if (data) XFree(data);
  return out;
}

}  // namespace

NativeHandle GtkBackend::FindTopLevelWindow(const std::string& caption) {
  const std::string wanted = platform::GbkToUtf8(caption);
  GdkDisplay* gdk_display = gdk_display_get_default();
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display);
  // The system's windows in their stacking order; our own hidden windows are not
  // managed, so they come after.
  gdk_x11_display_error_trap_push(gdk_display);
  NativeHandle found = 0;
  for (Window w : ClientWindowsTopFirst(display)) {
    if (WindowTitle(display, w) == wanted) {
      found = static_cast<NativeHandle>(w);
      break;
    }
  }
  gdk_x11_display_error_trap_pop_ignored(gdk_display);
  if (found) return found;
  for (GtkNativeWindow* w : windows_)
    if (w->Caption() == caption) return w->Handle();
  return 0;
}

void GtkBackend::ShowWindow(NativeHandle window, ShowCommand command) {
  for (GtkNativeWindow* w : windows_) {
    if (w->Handle() == window) {
      w->Show(command);
      return;
    }
  }
  // Another program's window: not ours to change.
}

void GtkBackend::ExitProcess(int code) {
  if (GdkDisplay* display = gdk_display_get_default()) gdk_display_flush(display);
  std::fflush(nullptr);
  // No destructors of the toolkit or the browser engine run on the way out.
  _exit(code);
}

}  // namespace gamebox::ui::gtk
