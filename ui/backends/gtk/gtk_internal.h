// The GTK backend's own pieces, shared by its source files only.
#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ui/backends/gtk/gobject_ptr.h"
#include "ui/backends/gtk/gtk_browser.h"
#include "ui/backends/gtk/gtk_tray_status_notifier.h"
#include "ui/controls/hyperlink_state.h"
#include "ui/controls/picture_button_state.h"
#include "ui/windows/backend.h"

namespace gamebox::ui::gtk {

class GtkBackend;

// Decodes image file bytes (BMP, JPEG, GIF, ICO); null when they are not a picture.
GObjectPtr<GdkPixbuf> PixbufFromBytes(std::span<const std::uint8_t> bytes);

// X11 services the window needs, kept apart from the toolkit-neutral code.
unsigned long X11WindowId(GdkWindow* window);
guint32 X11ServerTime(GdkWindow* window);
// Weston's window manager for XWayland places a mapped window itself and ignores the
// position of a move (gtk_screen.cpp). It puts a newly mapped window's frame (its
// visible top-left corner) where the window itself was at its map request, and
// only there: X11PlaceAtNextMap puts an unmapped window at (x, y), device pixels,
// behind the window manager's back; X11AskForConfigure after the map has the
// window manager set the window back into its frame.
bool WindowManagerIgnoresMoves();
void X11PlaceAtNextMap(GdkWindow* window, int x, int y);
void X11AskForConfigure(GdkWindow* window);
// Waits, for at most half a second and without processing events, until the window
// manager has mapped the window and moved its frame window to the window's place.
void X11WaitUntilPlaced(GdkWindow* window);
// Where the window manager's frame window round `window` is (device pixels); false
// when the window has none.
bool X11FrameWindowOrigin(GdkWindow* window, int* x, int* y);
// That window manager's frame window reaches beyond the visible frame by a shadow
// margin on every side, the same for every window; an undecorated window's frame
// window is that margin alone, so it is measured there (logical pixels, -1 until then).
int WindowManagerShadowMargin();
void NoteWindowManagerShadowMargin(int margin);
// Gives a window not yet shown a frame that offers moving and closing only, no
// minimise or maximise button, as a message box or tool window has: `type` is the
// window's kind (dialog, utility) where the window manager honours the functions asked
// for (gtk_screen.cpp).
void MakeCloseOnlyFrame(GtkWidget* window, GdkWindowTypeHint type);

// The window manager's frame around a realized window (left, right, top, bottom) in
// device pixels, asked for and waited on for a bounded time; false leaves `extents` as it was.
bool QueryX11FrameExtents(GdkWindow* window, int extents[4]);
// True when a notification area holds the screen's tray selection.
bool X11TrayManagerRunning();
// The same without asking or waiting: what the window manager has set, if anything.
bool ReadX11FrameExtents(GdkWindow* window, int extents[4]);
// Device-pixel frame extents in the toolkit's logical pixels at `scale`: each pair
// (left + right, top + bottom) keeps its sum, so a size round trip is exact.
void LogicalFrameExtents(const int device[4], int scale, int logical[4]);
// How large the browser widget is made for a size the core asked for: never shorter
// than the client area below its top, so that no strip of the window shows under the
// page when the frame is thinner than the allowance the core leaves for it.
Size BrowserWidgetSize(Size asked, Size client, int top);

// Plays an animated picture into an X window of a picture box from a thread of its
// own, on a connection of its own, so the frames go on while the user-interface
// thread is busy (GTK itself must only be drawn from that thread).
class AnimationPlayer {
 public:
  // `parent`: the box's native X window; the frames are stretched to `width` × `height`
  // logical pixels, drawn at `scale` device pixels each (the screen's scale factor);
  // `picture_scale`: the picture's own (2 for one drawn at twice the size).
  AnimationPlayer(std::string display_name, unsigned long parent, int width, int height, int scale, int picture_scale,
                  std::span<const std::uint8_t> gif);
  ~AnimationPlayer();  // stops the thread before the box's X window goes away
  AnimationPlayer(const AnimationPlayer&) = delete;
  AnimationPlayer& operator=(const AnimationPlayer&) = delete;

 private:
  void Run();
  std::string display_name_;
  unsigned long parent_;
  int width_, height_;  // logical pixels
  int scale_;
  int picture_scale_;
  std::vector<std::uint8_t> gif_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

class GtkNativeWindow;

// The text of a label control laid out as it is drawn into `width` pixels with the
// template's font: a word-wrapped label in the lines of ui/controls/label_lines.h.
GObjectPtr<PangoLayout> LabelLayout(GtkWidget* widget, const ControlTemplate& label, int width);

// One diagnostic line on stderr when GAMEBOX_LOG=1.
void HotkeyDiagnostic(const char* line);

class HotkeyGrabs;

// The hotkeys bound through org.freedesktop.portal.GlobalShortcuts (see
// gtk_hotkeys_portal.cpp). Keys are named by their combination ("f11", "ctrl-f11")
// and bound together once per session; a press reaches the window that registered it.
class PortalShortcuts {
 public:
  // The portal when the session is Wayland and the desktop offers it; null otherwise
  // (the X11 grabs then take the keys). Presses go out through `hotkeys`, and keys it
  // fails to bind go to its grabs.
  static std::unique_ptr<PortalShortcuts> ForSession(HotkeyGrabs& hotkeys);
  ~PortalShortcuts();  // closes the session and leaves the bus
  PortalShortcuts(const PortalShortcuts&) = delete;
  PortalShortcuts& operator=(const PortalShortcuts&) = delete;

  // True once the portal has handed its keys to the grabs, for good.
  bool failed() const { return failed_; }
  // False when the key cannot be named or is registered already.
  bool Add(GtkNativeWindow* owner, int id, int modifiers, int virtual_key);
  void Remove(GtkNativeWindow* owner, int id);
  void RemoveAll(GtkNativeWindow* owner);
  bool Holds(const GtkNativeWindow* owner, int id) const;

 private:
  struct Binding {
    GtkNativeWindow* owner;
    int id, modifiers, virtual_key;
    std::string shortcut, trigger;
  };
  PortalShortcuts(GObjectPtr<GDBusConnection> bus, HotkeyGrabs& hotkeys);
  static gboolean BindSoon(gpointer self);
  void Bind();
  void BindAll();
  void CloseSession();
  GVariant* ShortcutList() const;  // the keys as the portal takes them, a floating a(sa{sv})
  void EndResponse();
  // Ends the wait for a request's Response; its results when the request succeeded, else null.
  GVariant* TakeResponse(GVariant* parameters);
  void FallBack(const char* why);
  std::string NextToken();
  guint AwaitResponse(const std::string& token, GDBusSignalCallback callback);
  static void OnCallDone(GObject* source, GAsyncResult* result, gpointer self);
  static void OnSessionCreated(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                               GVariant* parameters, gpointer self);
  static void OnShortcutsBound(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                               GVariant* parameters, gpointer self);
  static void OnActivated(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                          GVariant* parameters, gpointer self);

  GObjectPtr<GDBusConnection> bus_;
  GObjectPtr<GCancellable> cancellable_;  // the calls in flight, cancelled when the portal goes
  HotkeyGrabs& hotkeys_;
  std::string sender_;   // our unique name as request objects spell it
  std::string session_;  // the session's object path; empty before one exists
  std::vector<Binding> bindings_;
  std::set<std::string> bound_, pending_;  // shortcuts the session holds / is asked for
  guint activated_subscription_ = 0;
  guint bind_source_ = 0;
  guint response_subscription_ = 0;
  guint answer_timeout_ = 0;
  int token_serial_ = 0;
  bool busy_ = false;
  bool failed_ = false;
};

// System-wide hotkeys, owned by the backend and shared by its windows: passive key grabs
// on the root window; in a Wayland session with the global-shortcuts portal, the
// portal's shortcuts.
class HotkeyGrabs {
 public:
  HotkeyGrabs() = default;
  ~HotkeyGrabs();  // gives back every grab and leaves the portal
  HotkeyGrabs(const HotkeyGrabs&) = delete;
  HotkeyGrabs& operator=(const HotkeyGrabs&) = delete;

  // False when the key cannot be named or is taken (by us or another client).
  bool Register(GtkNativeWindow* owner, int id, int modifiers, int virtual_key);
  bool RegisterX11(GtkNativeWindow* owner, int id, int modifiers, int virtual_key);
  void Unregister(GtkNativeWindow* owner, int id);
  void UnregisterAll(GtkNativeWindow* owner);
  // Hands a press of `owner`'s key `id` to the loop. The handler may open message boxes,
  // so it runs from the loop, not from inside the display's event reading or a bus
  // signal, before any other event; a key given back meanwhile delivers nothing.
  void DeliverSoon(GtkNativeWindow* owner, int id);

 private:
  struct Grab {
    GtkNativeWindow* owner;
    int id;
    int keycode;
    unsigned modifiers;  // X modifier mask
  };
  // The session's portal, looked for at the first key; null while the grabs take the keys.
  PortalShortcuts* Portal();
  static GdkFilterReturn Filter(GdkXEvent* xevent, GdkEvent* event, gpointer self);
  static void Ungrab(const Grab& grab);
  std::vector<Grab> grabs_;
  bool filter_installed_ = false;
  std::unique_ptr<PortalShortcuts> portal_;
  bool portal_looked_for_ = false;
  std::set<guint> press_sources_;  // presses handed to the loop and not yet delivered
};

// One control of a window and what the backend keeps for it.
// A picture to draw on a screen at some scale: the one drawn at twice the size where
// there is one and the screen is at 2 or more, else the layout-sized one.
struct Picture {
  GObjectPtr<GdkPixbuf> pixbuf;
  int scale = 1;  // the picture's pixels per logical pixel
  GdkPixbuf* get() const { return pixbuf.get(); }
  int width() const { return pixbuf ? gdk_pixbuf_get_width(pixbuf.get()) / scale : 0; }    // logical
  int height() const { return pixbuf ? gdk_pixbuf_get_height(pixbuf.get()) / scale : 0; }  // logical
};
Picture LoadPicture(ImageId id, int screen_scale);
// The bytes of the picture LoadPicture would choose, and its scale.
std::span<const std::uint8_t> PictureBytes(ImageId id, int screen_scale, int* picture_scale);

struct GtkControl {
  GtkNativeWindow* owner = nullptr;
  const ControlTemplate* tmpl = nullptr;
  GtkWidget* widget = nullptr;  // null for the invisible volume component
  Size size;
  std::string link_address;  // GBK
  std::string link_caption;  // GBK
  PictureButtonState button;
  HyperlinkState link;
  Picture pictures[4];  // by ButtonPicture; [0] is a box's picture
  std::unique_ptr<AnimationPlayer> animation;
  std::unique_ptr<WebKitBrowser> browser;
};

class GtkNativeWindow final : public NativeWindow {
 public:
  GtkNativeWindow(GtkBackend& backend, const WindowTemplate& tmpl, Rect rect, WindowEvents& events);
  ~GtkNativeWindow() override;

  NativeHandle Handle() const override { return handle_; }
  void SetCaption(const std::string& caption) override;
  std::string Caption() const override { return caption_; }
  Rect GetRect() const override;
  void Move(const Rect& rect) override;
  void Show(ShowCommand command) override;
  bool IsVisible() const override { return gtk_widget_get_visible(window_); }
  bool IsMinimized() const override { return iconified_; }
  bool IsMaximized() const override { return maximized_; }
  void Activate() override;
  void SetEnabled(bool enabled) override;
  bool IsEnabled() const override { return enabled_; }
  void SetBorderStyle(int style) override;
  void SetIcon(std::span<const std::uint8_t> ico_file) override;
  void SetControlSize(std::string_view control, Size size) override;
  Size ControlSize(std::string_view control) const override;
  void SetLinkAddress(std::string_view control, const std::string& address) override;
  std::string LinkAddress(std::string_view control) const override;
  void SetLinkCaption(std::string_view control, const std::string& caption) override;
  BrowserView* Browser(std::string_view control) override;
  bool RegisterHotkey(int id, int modifiers, int virtual_key) override;
  void UnregisterHotkey(int id) override;
  void SetTrayIcon(int id, std::span<const std::uint8_t> ico_file, const std::string& tip) override;
  void RemoveTrayIcon(int id) override;
  void TrackPopupMenu(std::string_view menu, Point at) override;

  WindowEvents& events() { return events_; }
  const WindowTemplate& tmpl() const { return tmpl_; }
  GtkWidget* gtk_window() const { return window_; }
  bool alive() const { return !destroying_; }

 private:
  struct Extents {
    int left = 0, right = 0, top = 0, bottom = 0;
    bool operator==(const Extents&) const = default;
  };
  GtkControl* Find(std::string_view name) const;
  void SizeControlWidget(GtkControl& control);  // the widget to the control's size
  static void OnClientAllocate(GtkWidget*, GdkRectangle* allocation, gpointer self);
  GtkWidget* BuildControl(GtkControl& control);
  void ConnectDrag(GtkWidget* widget, bool client_area, ControlKind kind);
  Extents FrameExtents() const;  // what the frame adds around the client area
  Extents QueryFrameExtents();   // asks the window manager and waits (bounded) for its answer
  bool FrameExtentsChanged();    // the frame the window manager has set differs from the one assumed
  static bool CoversItsMonitor(const Rect& rect);
  bool MeasuredFrameChanged();                // the same from the frame window, where the manager sets no extents
  bool TakeFrameExtents(const Extents& now);  // keeps them; true when they changed
  void ApplyGeometry(const Rect& outer);
  Rect MeasureRect() const;
  void PlaceAtNextMap(const Rect& outer);  // where a window manager that ignores moves puts it
  void MapAgainAt(const Rect& outer);      // unmapped and mapped there, for such a window manager
  void OnConfigure();
  void OnWindowState(GdkEventWindowState* event);
  void RemoveTray();
  void ChooseTrayIcon();  // the StatusNotifierItem where a host shows it, the XEmbed icon otherwise
  void ShowXEmbedLook();  // the picture and tip on the XEmbed icon
  std::vector<std::string> TrayMenuItems() const;

  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean OnKeyPressAfter(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean OnConfigureEvent(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean OnWindowStateEvent(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static gboolean OnClientDraw(GtkWidget* widget, cairo_t* cr, gpointer self);

 public:
  bool AwaitingFirstPaint() const { return awaiting_first_paint_; }

 private:
  GtkBackend& backend_;
  const WindowTemplate& tmpl_;
  WindowEvents& events_;
  GtkWidget* window_ = nullptr;
  GtkWidget* client_ = nullptr;  // a GtkLayout covering the client area
  NativeHandle handle_ = 0;
  std::string caption_;  // GBK
  std::vector<std::unique_ptr<GtkControl>> controls_;
  Picture background_;
  bool decorated_ = false;
  Extents decorated_extents_;  // the frame's extents while the window is decorated
  bool have_extents_ = false;
  Rect rect_;          // the outer rectangle as the core last knew it
  Rect pending_rect_;  // the target of our last move, until the frame got there
  gint64 pending_deadline_ = 0;
  bool moved_again_ = false;  // the one corrective move after the window manager's placement
  guint recheck_source_ = 0;
  guint refit_source_ = 0;
  bool shown_once_ = false;
  bool awaiting_first_paint_ = false;  // shown, and not drawn since
  bool wm_full_screen_ = false;        // in the window manager's full-screen state (see Move)
  bool iconified_ = false;
  bool maximized_ = false;
  bool enabled_ = true;
  bool destroying_ = false;
  // The tray icon: a StatusNotifierItem where a host shows it, else the XEmbed icon.
  bool has_tray_ = false;
  int tray_id_ = 0;
  int tray_choice_ = 0;  // 0 none yet, 1 XEmbed, 2 StatusNotifierItem
  std::string tray_tip_utf8_;
  GObjectPtr<GdkPixbuf> tray_picture_;
  GObjectPtr<GtkStatusIcon> tray_;  // made when first needed; hidden while the item is shown
  std::unique_ptr<StatusNotifierItem> status_item_;
};

class GtkBackend final : public WindowBackend {
 public:
  GtkBackend(const platform::linux_::PageEngineFolders& folders, std::string game_webgl_setting);
  ~GtkBackend() override;
  std::unique_ptr<NativeWindow> CreateWindow(const WindowTemplate& tmpl, Rect rect, WindowEvents& events) override;
  Size ScreenSize() override;
  Rect WorkArea(const Rect& around) override;  // gtk_screen.cpp
  Point CursorPos() override;
  MessageBoxAnswer MessageBox(const std::string& text, const std::string& caption, MessageBoxKind kind) override;
  MessageBoxAnswer PageMessageBox(NativeWindow& owner, const std::string& text, const std::string& caption,
                                  MessageBoxKind kind, std::string* input) override;
  void ShowMessageBoxes(bool shown) override;
  void RunLoop() override;
  void Quit() override;
  void RunNestedLoop(const std::function<bool()>& done) override;
  void Post(std::function<void()> task) override;
  void Sleep(int milliseconds) override;
  NativeHandle FindTopLevelWindow(const std::string& caption) override;
  void ShowWindow(NativeHandle window, ShowCommand command) override;
  bool TrayAvailable() override;
  void ExitProcess(int code) override;

  void Register(GtkNativeWindow* window) { windows_.push_back(window); }
  void Unregister(GtkNativeWindow* window);
  bool Owns(const GtkNativeWindow* window) const;
  PageEngine& page_engine() { return page_engine_; }
  HotkeyGrabs& hotkeys() { return hotkeys_; }

 private:
  GtkWindow* MessageBoxOwner() const;
  MessageBoxAnswer RunMessageBox(GtkWindow* owner, const std::string& text, const std::string& caption,
                                 MessageBoxKind kind, std::string* input);

  std::vector<GtkNativeWindow*> windows_;  // in creation order
  std::vector<GtkWidget*> open_boxes_;     // the message boxes waiting for an answer, innermost last
  bool quit_requested_ = false;
  PageEngine page_engine_;
  HotkeyGrabs hotkeys_;
};

}  // namespace gamebox::ui::gtk
