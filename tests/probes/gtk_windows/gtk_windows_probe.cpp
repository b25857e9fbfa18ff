// A test driver for the GTK window backend: the window rules of ui::Windows over
// real GTK windows, steered by one command per line on stdin, with every event it
// sees printed as one line on stdout. The end-to-end test in tests/e2e drives it.
//
// Commands (K is lobby, game, choice or splash; texts are UTF-8):
//   load K [modal] | close K | show K | hide K | state K 0..3 | move K l t w h
//   border K n | caption K text | rect K | handle K | find text | showhandle h cmd
//   link K control address | linkcaption K control text | opens yes|no
//   tray K | untray K | hotkey K modifiers key | release K id | menu K
//   confirm text | notice text | screen | cursor | sleep ms | exit code | quit
//   labellines K (each word-wrapped label's laid-out lines: "label-line name i width text")
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/shell.h"
#include "ui/backends/gtk/gtk_backend.h"
#include "ui/backends/gtk/gtk_internal.h"
#include "ui/resources/resources.h"
#include "ui/templates/names.h"
#include "ui/windows/window_rules.h"

namespace {

using gamebox::ui::WindowKind;
namespace ui = gamebox::ui;

// Flushes after each line because stdout into a pipe is block-buffered. Without it, a driver
// waiting for a reply could wait while the line sits in the buffer.
void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Serves both directions: commands look a kind up by name, and NameOf searches it by value for the
// printed lines. The constructor also walks it, so a kind missing here gets no handlers and cannot
// be named in a command.
const std::map<std::string, WindowKind> kKinds = {{"lobby", WindowKind::Lobby},
                                                  {"game", WindowKind::Game},
                                                  {"choice", WindowKind::CloseChoice},
                                                  {"splash", WindowKind::Splash}};

std::string NameOf(WindowKind kind) {
  for (const auto& [name, k] : kKinds)
    if (k == kind) return name;
  return "?";
}

// Records what the window layer asks of the shell; opening succeeds on request.
struct RecordingShell final : gamebox::platform::Shell {
  // The answer given to the next openings, changed by the "opens" command. It stays in force until
  // another "opens" line.
  bool opens = true;
  // The folder lookup yields an empty text and the file functions below do nothing, so this shell
  // leaves the disk untouched.
  std::string SpecialFolderPath(gamebox::platform::SpecialFolder) override { return {}; }
  void CreateDirectory(const std::string&) override {}
  void CopyFile(const std::string&, const std::string&) override {}
  void CreateShortcut(const std::string&, const std::string&, const std::string&, const std::string&) override {}
  void WriteFile(const std::string&, const std::string&) override {}
  void WriteSettingsFile(const std::string&, const std::string&) override {}
  void AddToApplicationsMenu(const gamebox::platform::MenuEntry&) override {}
  bool OpenWebAddress(const std::string& address) override {
    Say("open " + address + (opens ? " ok" : " failed"));
    return opens;
  }
};

std::string Hex(ui::NativeHandle h) {
  // 32 bytes are ample: "0x", at most 16 digits for a 64-bit value and the closing NUL take 19.
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "0x%lx", static_cast<unsigned long>(h));
  return buffer;
}

std::string RectText(const ui::Rect& r) {
  return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.width) + " " +
         std::to_string(r.height);
}

class Probe {
 public:
  Probe(ui::WindowBackend& backend) : windows_(backend, shell_) {
    // Handlers are in place before the first command runs, so events raised while a window loads
    // are reported too. Some of them capture this, so the Probe must stay at its address.
    for (const auto& [name, kind] : kKinds) windows_.SetHandlers(kind, HandlersFor(kind));
  }

  ui::Windows& windows() { return windows_; }

  // Runs one command and ends with "ok" plus the line as received, or "error" plus the line.
  // Events raised during the call print before that closing "ok". An unknown kind makes its branch
  // condition false, and as no later branch has the same command word, the line falls through to
  // "error".
  void Run(const std::string& line) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command.empty()) return;
    std::string rest;
    std::getline(in >> std::ws, rest);
    std::istringstream args(rest);
    auto kind_arg = [&](WindowKind& kind) {
      std::string name;
      args >> name;
      auto it = kKinds.find(name);
      if (it == kKinds.end()) return false;
      kind = it->second;
      return true;
    };
    // Takes the remainder of the line, inner blanks included, so it must be read after the other
    // arguments. Leading blanks are dropped.
    auto text_after = [&]() {
      std::string text;
      std::getline(args >> std::ws, text);
      return text;
    };
    WindowKind kind{};
    if (command == "load" && kind_arg(kind)) {
      std::string modal;
      args >> modal;
      Say("ok " + line);  // a modal load returns only when the window is gone
      windows_.Load(kind, modal == "modal");
      Say("loaded " + NameOf(kind));
      return;
    }
    if (command == "close" && kind_arg(kind)) {
      windows_.Close(kind);
    } else if (command == "show" && kind_arg(kind)) {
      windows_.SetVisible(kind, true);
    } else if (command == "hide" && kind_arg(kind)) {
      windows_.SetVisible(kind, false);
    } else if (command == "state" && kind_arg(kind)) {
      int state = 0;
      args >> state;
      windows_.SetPositionState(kind, static_cast<ui::PositionState>(state));
    } else if (command == "move" && kind_arg(kind)) {
      ui::Rect r;
      args >> r.left >> r.top >> r.width >> r.height;
      windows_.Move(kind, r);
    } else if (command == "border" && kind_arg(kind)) {
      int style = 0;
      args >> style;
      windows_.SetBorderStyle(kind, style);
    } else if (command == "caption" && kind_arg(kind)) {
      // Commands arrive in UTF-8 while the window layer is handed GBK, so typed text is converted
      // before it goes in.
      windows_.SetCaption(kind, gamebox::platform::Utf8ToGbk(text_after()));
    } else if (command == "rect" && kind_arg(kind)) {
      Say("rect " + NameOf(kind) + " " + RectText(windows_.GetRect(kind)));
    } else if (command == "handle" && kind_arg(kind)) {
      Say("handle " + NameOf(kind) + " " + Hex(windows_.Handle(kind)));
    } else if (command == "find") {
      Say("found " + Hex(windows_.FindWindowByCaption(gamebox::platform::Utf8ToGbk(text_after()))));
    } else if (command == "showhandle") {
      unsigned long handle = 0;
      int cmd = 0;
      // The handle is read as hex, with the "0x" that Hex prints accepted, and the base is then
      // set back for the command number. In "0x1a 10" the handle is 26 and the command is ten;
      // without std::dec it would be sixteen.
      args >> std::hex >> handle >> std::dec >> cmd;
      windows_.ShowWindow(static_cast<ui::NativeHandle>(handle), static_cast<ui::ShowCommand>(cmd));
    } else if (command == "link" && kind_arg(kind)) {
      std::string control, address;
      // Both are read as single words, so an address ends at its first blank.
      args >> control >> address;
      windows_.SetLinkAddress(kind, control, address);
    } else if (command == "linkcaption" && kind_arg(kind)) {
      std::string control;
      args >> control;
      windows_.SetLinkCaption(kind, control, gamebox::platform::Utf8ToGbk(text_after()));
    } else if (command == "opens") {
      std::string yes;
      args >> yes;
      shell_.opens = yes == "yes";
    } else if (command == "tray" && kind_arg(kind)) {
      // The id 100 must match the one "untray" passes, since that is how the icon is named for
      // removal.
      windows_.SetTrayIcon(kind, 100, ui::ProgramIconBytes(), gamebox::platform::Utf8ToGbk("探针游戏盒子"));
    } else if (command == "untray" && kind_arg(kind)) {
      windows_.RemoveTrayIcon(kind, 100);
    } else if (command == "hotkey" && kind_arg(kind)) {
      int modifiers = 0, key = 0;
      args >> modifiers >> key;
      // The id is printed because the driver needs it later as the argument of "release".
      Say("hotkey-id " + std::to_string(windows_.RegisterHotkey(kind, modifiers, key)));
    } else if (command == "release" && kind_arg(kind)) {
      int id = 0;
      args >> id;
      windows_.ReleaseHotkey(kind, id);
    } else if (command == "menu" && kind_arg(kind)) {
      ShowMenu(kind);
    } else if (command == "confirm") {
      // Acknowledged before the box opens, so the driver knows the command has arrived and can go
      // on to answer the box. The early return keeps a second "ok" from following.
      Say("ok " + line);
      Say(std::string("confirm ") + (windows_.Confirm(gamebox::platform::Utf8ToGbk(text_after())) ? "true" : "false"));
      return;
    } else if (command == "notice") {
      Say("ok " + line);
      windows_.Notice(gamebox::platform::Utf8ToGbk(text_after()));
      Say("notice done");
      return;
    } else if (command == "labellines" && kind_arg(kind)) {
      // Each word-wrapped label of the window's template as the backend lays it out.
      GtkWidget* widget = g_object_ref_sink(gtk_drawing_area_new());
      for (const ui::ControlTemplate& c : ui::TemplateFor(kind).controls) {
        if (c.kind != ui::ControlKind::Label || !c.word_wrap) continue;
        // Laid out at the template's own width, so the line breaks come from the backend's layout
        // code and not from a copy of its rules here.
        auto layout = gamebox::ui::gtk::LabelLayout(widget, c, c.rect.width);
        const char* text = pango_layout_get_text(layout.get());
        const int count = pango_layout_get_line_count(layout.get());
        for (int i = 0; i < count; ++i) {
          PangoLayoutLine* l = pango_layout_get_line_readonly(layout.get(), i);
          PangoRectangle ink, logical;
          pango_layout_line_get_pixel_extents(l, &ink, &logical);
          // start_index and length count bytes, not characters, so the slice is taken from the
          // UTF-8 text directly. After a first line of four three-byte characters with no break
          // character between, the second starts at 12. The width is the logical one, which
          // includes spacing that the ink rectangle leaves out.
          Say("label-line " + c.name + " " + std::to_string(i) + " " + std::to_string(logical.width) + " " +
              std::string(text + l->start_index, static_cast<size_t>(l->length)));
        }
      }
      // Pairs with the g_object_ref_sink above, which turned the widget's floating reference into
      // an owned one. The widget is put in no window that could release it.
      g_object_unref(widget);
    } else if (command == "screen") {
      const ui::Size s = windows_.ScreenSize();
      Say("screen " + std::to_string(s.width) + " " + std::to_string(s.height));
    } else if (command == "cursor") {
      const ui::Point p = windows_.CursorPos();
      Say("cursor " + std::to_string(p.x) + " " + std::to_string(p.y));
    } else if (command == "sleep") {
      int ms = 0;
      args >> ms;
      Say("sleeping");
      windows_.Sleep(ms);
    } else if (command == "exit") {
      int code = 0;
      args >> code;
      // Printed before the call, because a call that ends the process leaves no later chance to
      // report the code.
      Say("exiting " + std::to_string(code));
      windows_.ExitProcess(code);
    } else if (command == "quit") {
      Say("ok quit");
      // std::exit does not unwind main, so the Probe and the backend held there are not destroyed
      // on this path.
      std::exit(0);
    } else {
      Say("error " + line);
      return;
    }
    Say("ok " + line);
  }

 private:
  void ShowMenu(WindowKind kind) {
    Say("menu-open " + NameOf(kind));
    // A menu choice reported while this call is running lands between the "menu-open" and
    // "menu-closed" lines.
    windows_.TrackPopupMenu(kind, ui::names::kTrayMenu, windows_.CursorPos());
    Say("menu-closed " + NameOf(kind));
  }

  // Builds handlers that print one line per event. They outlive this call, so the name and kind
  // are captured by value; those that query the window also capture this and read its state when
  // the event fires.
  ui::WindowHandlers HandlersFor(WindowKind kind) {
    const std::string k = NameOf(kind);
    ui::WindowHandlers h;
    h.created = [k] { Say("created " + k); };
    h.position_changed = [this, k, kind] { Say("position " + k + " " + RectText(windows_.GetRect(kind))); };
    h.size_changed = [this, k, kind] { Say("size " + k + " " + RectText(windows_.GetRect(kind))); };
    h.shown = [k] { Say("shown " + k); };
    h.hidden = [k] { Say("hidden " + k); };
    h.close_requested = [k](ui::CloseReason) -> ui::Reply {
      Say("close-requested " + k);
      // An empty reply: the probe reports the request but gives no decision of its own.
      return std::nullopt;
    };
    h.destroying = [k] { Say("destroying " + k); };
    h.tray_notification = [this, k, kind](unsigned message) {
      Say("tray " + k + " " + Hex(message));
      // The system's answer to a right click: the tray menu at the cursor.
      if (message == ui::kTrayRightButtonUp) ShowMenu(kind);
    };
    // Every control in the template gets a click handler under its name. The name is copied into
    // the closure, so it does not depend on the loop's reference.
    for (const ui::ControlTemplate& c : ui::TemplateFor(kind).controls)
      h.clicks[c.name] = [k, name = c.name] { Say("click " + k + (" " + name)); };
    h.menu_item = [k](std::string_view menu, int item) {
      Say("menu-item " + k + " " + std::string(menu).append(" ").append(std::to_string(item)));
    };
    h.hotkey_feedback = [k](int id, int) { Say("hotkey " + k + " " + std::to_string(id)); };
    h.browser_navigating = [this, k, kind]() -> ui::Reply {
      Say("navigating " + k + " " + windows_.BrowserAddress(kind));
      return std::nullopt;
    };
    return h;
  }

  // Declared before windows_, whose constructor takes it: members are built in declaration order
  // and destroyed in reverse.
  RecordingShell shell_;
  ui::Windows windows_;
};

// Handles one line per call. GLib's watch also counts input already buffered in the channel as
// readable, so lines that arrive together are delivered by later calls. End of input, a read error
// or a hang-up with nothing to read ends the process with code 0.
gboolean OnStdin(GIOChannel* channel, GIOCondition condition, gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  if (condition & G_IO_IN) {
    gchar* line = nullptr;
    gsize length = 0;
    const GIOStatus status = g_io_channel_read_line(channel, &line, &length, nullptr, nullptr);
    if (status == G_IO_STATUS_NORMAL && line) {
      std::string text(line);
      // Copied and freed before Run, which may stay inside a modal loop for long or exit the
      // process.
      g_free(line);
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      probe->Run(text);
      return G_SOURCE_CONTINUE;
    }
    g_free(line);
    // No complete line is available yet, so the watch stays and the read is tried again later.
    if (status == G_IO_STATUS_AGAIN) return G_SOURCE_CONTINUE;
  }
  Say("stdin closed");
  std::exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  auto backend = gamebox::ui::gtk::CreateBackend(&argc, &argv, {}, "", nullptr);
  if (!backend) {
    Say("no display");
    return 1;
  }
  // The stdin watch holds this object's address, which stays valid because the loop below never
  // leaves main's frame.
  Probe probe(*backend);
  GIOChannel* in = g_io_channel_unix_new(0);
  const guint watch = g_io_add_watch(in, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), OnStdin, &probe);
  // Commands keep coming while a modal window or a message box runs its own loop.
  g_source_set_can_recurse(g_main_context_find_source_by_id(nullptr, watch), TRUE);
  // Printed once the watch is attached, so a driver can take it as the sign that commands will be
  // read.
  Say("ready");
  // The probe lives until stdin closes or "exit"/"quit"; windows come and go.
  for (;;) {
    // If the message loop returns, the blocking iteration below waits for the next event before it
    // is entered again. That keeps stdin served with no window open, without spinning.
    probe.windows().RunMessageLoop();
    g_main_context_iteration(nullptr, TRUE);
  }
}
