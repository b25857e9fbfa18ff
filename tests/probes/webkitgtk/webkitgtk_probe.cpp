// A test program for the WebKitGTK browser control: one window holding the control,
// every browser event printed as a line on stdout (UTF-8), answers taken from rules
// on the command line, and a few commands read from stdin.
//
//   webkitgtk_probe --url=ADDRESS [rules]
//     --cancel-containing=TEXT       answer false to a navigation whose target holds TEXT
//     --navigate-instead=TEXT=ADDR   on such a target write ADDR as the address, then cancel
//     --ask-containing=TEXT          ask in a modal OK/Cancel box; OK lets it go
//     --hand-off=TEXT                on such a target open a second window with its own
//                                    control at the target (its events printed with the
//                                    prefix "second "), then cancel; a navigation of
//                                    the second control to an address holding
//                                    "destroy-me" destroys that window inside its handler
//     --deny-new-window              answer false to every new-window request
//     --silent                       the control shows no dialog boxes of its own
//     --error-page                   a page that fails to load is replaced by one titled
//                                    "probe error page" (otherwise the engine's own shows)
//   stdin: navigate ADDR | status | title | address | silent 0|1 | disable 0|1 |
//          offline 0|1 | sync | quit
//
// Lines printed: "navigating TARGET -> go|cancel", "title TITLE",
// "newwindow status=TEXT -> allow|deny", "outside ADDRESS" (an allowed new window's
// address, for the default browser), "loadfailed ADDRESS REASON", and the answers "status TEXT",
// "pagetitle TEXT", "address TEXT".
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/codepage.h"
#include "ui/backends/gtk/gtk_browser.h"

namespace {

using gamebox::platform::GbkToUtf8;
using gamebox::platform::Utf8ToGbk;

struct Rules {
  std::string url;
  std::vector<std::string> cancel;
  std::vector<std::pair<std::string, std::string>> instead;
  std::vector<std::string> ask;
  std::vector<std::string> hand_off;
  std::vector<std::string> destroy;
  bool deny_new_window = false;
  bool silent = false;
  bool error_page = false;
};

void Say(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

Rules SecondWindowRules() {
  Rules rules;
  rules.destroy.emplace_back("destroy-me");
  return rules;
}
const Rules kSecondRules = SecondWindowRules();

class ProbeEvents : public gamebox::ui::WindowEvents {
 public:
  ProbeEvents(gamebox::ui::gtk::PageEngine& engine, const Rules& rules, std::string prefix)
      : engine_(engine), rules_(rules), prefix_(std::move(prefix)) {}
  gamebox::ui::BrowserView* browser = nullptr;
  GtkWidget* window = nullptr;
  std::function<void()> destroy_window;

  void PositionChanged() override {}
  void SizeChanged() override {}
  void VisibilityChanged(bool) override {}
  bool CloseRequested(gamebox::ui::CloseReason) override { return true; }
  void NativeDestroyed() override {}
  void Clicked(std::string_view) override {}
  bool HyperlinkPressed(std::string_view) override { return false; }
  void MenuItemChosen(std::string_view, int) override {}
  void HotkeyPressed(int) override {}
  void TrayNotification(unsigned) override {}
  gamebox::ui::AfterPageProcessEnd BrowserProcessEnded(std::string_view) override {
    Say(prefix_ + "page process ended");
    return {};
  }

  bool BrowserNavigating(std::string_view, const std::string& target_gbk) override {
    const std::string target = GbkToUtf8(target_gbk);
    bool go = true;
    for (const auto& part : rules_.cancel)
      if (Holds(target, part)) go = false;
    for (const auto& [part, address] : rules_.instead)
      if (Holds(target, part)) {
        browser->Navigate(Utf8ToGbk(address));
        go = false;
      }
    for (const auto& part : rules_.ask)
      if (Holds(target, part)) go = AskInModalBox(target);
    for (const auto& part : rules_.hand_off)
      if (Holds(target, part)) {
        HandOff(target_gbk);
        go = false;
      }
    for (const auto& part : rules_.destroy)
      if (Holds(target, part) && destroy_window) {
        destroy_window();  // the control and its window are gone after this
        Say(prefix_ + "destroyed in navigating " + target);
        return true;
      }
    Say(prefix_ + "navigating " + target + (go ? " -> go" : " -> cancel"));
    return go;
  }
  void BrowserTitleChanged(std::string_view, const std::string& title) override {
    Say(prefix_ + "title " + GbkToUtf8(title));
  }
  bool BrowserOpensOutside(std::string_view, const std::string& address) override {
    Say(prefix_ + "outside " + GbkToUtf8(address));
    return true;
  }
  std::string BrowserLoadFailed(std::string_view, const std::string& address, gamebox::ui::LoadFailure why) override {
    Say(prefix_ + "loadfailed " + GbkToUtf8(address) + " " + std::to_string(static_cast<int>(why)));
    return rules_.error_page ? Utf8ToGbk("<html><head><title>probe error page</title></head><body>" +
                                         std::to_string(static_cast<int>(why)) + "</body></html>")
                             : std::string();
  }
  // As the program's silent lobby answers: nothing is shown, and a page may always be left.
  bool BrowserDialog(std::string_view, gamebox::ui::PageDialogKind kind, const std::string& message,
                     std::string*) override {
    Say(prefix_ + "dialog " + std::to_string(static_cast<int>(kind)) + " " + GbkToUtf8(message));
    return kind == gamebox::ui::PageDialogKind::LeavePage;
  }
  bool BrowserFullScreen(std::string_view, bool enter) override {
    Say(prefix_ + "fullscreen " + (enter ? "enter" : "leave") + " -> refuse");
    return false;
  }
  void BrowserDownloaded(std::string_view, const std::string& path) override {
    Say(prefix_ + "downloaded " + GbkToUtf8(path));
  }
  bool BrowserNewWindow(std::string_view) override {
    Say(prefix_ + "newwindow status=" + GbkToUtf8(browser->StatusText()) +
        (rules_.deny_new_window ? " -> deny" : " -> allow"));
    return !rules_.deny_new_window;
  }

 private:
  bool AskInModalBox(const std::string& target) {
    GtkWidget* box = gtk_message_dialog_new(GTK_WINDOW(window), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                            GTK_BUTTONS_OK_CANCEL, "Go to %s?", target.c_str());
    gtk_window_set_title(GTK_WINDOW(box), "probe question");
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    Say("asking " + target);
    const int answer = gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
    return answer == GTK_RESPONSE_OK;
  }
  // What the lobby does with a picked game: a new window with its own control, loaded
  // from inside this handler.
  void HandOff(const std::string& target_gbk) {
    if (!second_) {
      if (!second_events_) second_events_ = std::make_unique<ProbeEvents>(engine_, kSecondRules, "second ");
      second_ = gamebox::ui::gtk::WebKitBrowser::Create(engine_, *second_events_, "超文本浏览框1");
      second_events_->browser = second_.get();
      GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
      second_events_->window = w;
      gtk_window_set_title(GTK_WINDOW(w), "webkit probe second");
      gtk_window_set_default_size(GTK_WINDOW(w), 640, 480);
      gtk_container_add(GTK_CONTAINER(w), second_->widget());
      gtk_widget_show_all(w);
      second_events_->destroy_window = [this] {
        GtkWidget* gone = second_events_->window;
        second_events_->window = nullptr;
        second_events_->browser = nullptr;
        second_.reset();
        gtk_widget_destroy(gone);
      };
    }
    second_->Navigate(target_gbk);
  }

  gamebox::ui::gtk::PageEngine& engine_;
  const Rules& rules_;
  const std::string prefix_;
  std::unique_ptr<ProbeEvents> second_events_;
  std::unique_ptr<gamebox::ui::gtk::WebKitBrowser> second_;
};

gboolean OnCommand(GIOChannel* channel, GIOCondition condition, gpointer data) {
  auto* events = static_cast<ProbeEvents*>(data);
  gchar* line = nullptr;
  gsize length = 0;
  if ((condition & (G_IO_HUP | G_IO_ERR)) && !(condition & G_IO_IN)) {
    gtk_main_quit();
    return FALSE;
  }
  const GIOStatus status = g_io_channel_read_line(channel, &line, &length, nullptr, nullptr);
  if (status == G_IO_STATUS_EOF) {
    gtk_main_quit();
    return FALSE;
  }
  if (status != G_IO_STATUS_NORMAL || !line) return TRUE;
  std::string command = g_strstrip(line);
  g_free(line);
  const std::string::size_type space = command.find(' ');
  const std::string word = command.substr(0, space);
  const std::string arg = space == std::string::npos ? "" : command.substr(space + 1);
  gamebox::ui::BrowserView* b = events->browser;
  if (word == "navigate")
    b->Navigate(Utf8ToGbk(arg));
  else if (word == "status")
    Say("status " + GbkToUtf8(b->StatusText()));
  else if (word == "title")
    Say("pagetitle " + GbkToUtf8(b->Title()));
  else if (word == "address")
    Say("address " + GbkToUtf8(b->CurrentAddress()));
  else if (word == "silent")
    b->SetSilent(arg == "1");
  else if (word == "disable")
    b->SetInputDisabled(arg == "1");
  else if (word == "offline")
    b->SetOffline(arg == "1");
  else if (word == "sync") {
    // Everything the X server sent before now (pointer clicks included) is handled.
    gdk_display_sync(gdk_display_get_default());
    while (gtk_events_pending()) gtk_main_iteration();
  } else if (word == "quit")
    gtk_main_quit();
  if (!word.empty() && word != "quit") Say("done " + word);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  // Software rendering under Xvfb is far cheaper without the DMA-BUF renderer.
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  gtk_init(&argc, &argv);

  Rules rules;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const char* name) -> const char* {
      const size_t n = std::strlen(name);
      return arg.compare(0, n, name) == 0 ? argv[i] + n : nullptr;
    };
    if (const char* v = value("--url="))
      rules.url = v;
    else if (const char* v = value("--cancel-containing="))
      rules.cancel.emplace_back(v);
    else if (const char* v = value("--ask-containing="))
      rules.ask.emplace_back(v);
    else if (const char* v = value("--hand-off="))
      rules.hand_off.emplace_back(v);
    else if (const char* v = value("--navigate-instead=")) {
      const std::string pair = v;
      const size_t eq = pair.find('=');
      if (eq != std::string::npos) rules.instead.emplace_back(pair.substr(0, eq), pair.substr(eq + 1));
    } else if (arg == "--deny-new-window")
      rules.deny_new_window = true;
    else if (arg == "--silent")
      rules.silent = true;
    else if (arg == "--error-page")
      rules.error_page = true;
    else {
      std::fprintf(stderr, "unknown argument %s\n", argv[i]);
      return 2;
    }
  }

  // The page engine as the backend starts it, without the GL probe (WebGL offered).
  gamebox::ui::gtk::PageEngine page_engine({}, "");
  page_engine.Start(nullptr);
  ProbeEvents events(page_engine, rules, "");
  std::unique_ptr<gamebox::ui::gtk::WebKitBrowser> browser =
      gamebox::ui::gtk::WebKitBrowser::Create(page_engine, events, "超文本浏览框1");
  events.browser = browser.get();

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  events.window = window;
  gtk_window_set_title(GTK_WINDOW(window), "webkit probe");
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  gtk_container_add(GTK_CONTAINER(window), browser->widget());
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);

  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), OnCommand, &events);

  browser->SetSilent(rules.silent);
  if (!rules.url.empty()) browser->Navigate(Utf8ToGbk(rules.url));
  Say("ready");
  gtk_main();

  browser.reset();
  g_io_channel_unref(input);
  return 0;
}
