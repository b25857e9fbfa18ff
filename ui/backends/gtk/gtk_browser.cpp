// The embedded browser on WebKitGTK 4.1. It only translates: WebKit's signals become
// the window's browser events, the properties become WebKit calls. Texts are GBK on
// the program's side and UTF-8 on WebKit's.
//
// How each event is obtained:
// - BrowserNavigating: `decide-policy` navigation actions (page and frames alike, a
//   write of the address included); the target comes from the decision's request,
//   because the view's own address is still the old one then. Server redirects are
//   part of the navigation already asked about and are not asked again.
// - "javascript:" links never reach `decide-policy`: a script in every frame watches
//   link activations (mouse and keyboard), keeps the engine from running the
//   pseudo-address, and asks the program through a message handler with a reply; on
//   "go" the frame runs the pseudo-address itself, exactly as the link would have.
//   The same channel carries the WebGL watch's report (gtk_webgl_watch.h).
// - BrowserNewWindow: `create` (a target=_blank link first passes a new-window policy
//   decision, which is let through so that `create` follows); the default course is
//   BrowserOpensOutside with the address of the request, and the engine opens nothing.
// - BrowserLoadFailed: `load-failed` of the page, but for a load stopped on purpose;
//   the page it gives is loaded in place of the failed one, under the failed address.
// - StatusText: `mouse-target-changed`, the link's address while over a link.
// - BrowserTitleChanged: notify::title.
// - BrowserProcessEnded: `web-process-terminated` for a crash or the memory limit; an
//   end the program asked for (TERMINATED_BY_API) is not announced.
// - BrowserDialog: `script-dialog`, always handled: the engine's own sheet never shows.
// - BrowserFullScreen: `enter-fullscreen` / `leave-fullscreen`, always handled, so that the
//   engine never changes the window itself; a refused request ends the element's full screen.
// - BrowserDownloaded: `download-started` of the shared context, for this view's downloads
//   (gtk_browser_page.cpp saves them).
#include "ui/backends/gtk/gtk_browser.h"

#include <webkit2/webkit2.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/codepage.h"
#include "platform/diagnostics.h"
#include "ui/backends/gtk/gobject_ptr.h"
#include "ui/backends/gtk/gtk_browser_page.h"
#include "ui/backends/gtk/gtk_page_engine.h"
#include "ui/backends/gtk/gtk_webgl_watch.h"

namespace gamebox::ui::gtk {
namespace {

using platform::GbkToUtf8;
using platform::Utf8ToGbk;

constexpr char kLinkChannel[] = "gameboxLink";

// Runs in every frame before the page's own scripts. The listener on the window in
// the capture phase is the first to see a click (keyboard activation of a link is
// delivered as a click too). The page's own handlers still run; the decision is taken
// after them (the last bubble listener on the window), or as soon as a handler stops
// the propagation, so that a handler's preventDefault or "return false" is honoured.
constexpr char kLinkWatchScript[] = R"JS(
(function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers.gameboxLink;
  if (!channel) return;
  var pseudo = /^javascript:/i;
  var bubbleFlag = Object.getOwnPropertyDescriptor(Event.prototype, 'cancelBubble');
  var runInFrame = function (href) { window.location.href = href; };
  function linkOf(event) {
    var path = event.composedPath();
    for (var i = 0; i < path.length; i++) {
      var node = path[i];
      if (node && (node.localName === 'a' || node.localName === 'area') &&
          node.hasAttribute && node.hasAttribute('href')) return node;
    }
    return null;
  }
  window.addEventListener('click', function (event) {
    var link = linkOf(event);
    if (!link || !pseudo.test(link.href)) return;
    var decided = false;
    function decide() {
      if (decided) return;
      decided = true;
      window.removeEventListener('click', decide, false);
      if (event.defaultPrevented) return;
      var href = link.href;
      if (!pseudo.test(href)) return;  // a handler pointed the link elsewhere
      event.preventDefault();
      channel.postMessage(href).then(function (go) { if (go) runInFrame(href); },
                                     function () {});
    }
    var stop = event.stopPropagation, stopNow = event.stopImmediatePropagation;
    event.stopPropagation = function () { decide(); return stop.apply(event, arguments); };
    event.stopImmediatePropagation = function () { decide(); return stopNow.apply(event, arguments); };
    if (bubbleFlag && bubbleFlag.get && bubbleFlag.set) {
      Object.defineProperty(event, 'cancelBubble', {
        configurable: true,
        get: function () { return bubbleFlag.get.call(event); },
        set: function (v) { if (v) decide(); bubbleFlag.set.call(event, v); }
      });
    }
    window.addEventListener('click', decide, false);
  }, true);
})();
)JS";

std::string FromWebKit(const char* utf8) { return utf8 ? Utf8ToGbk(utf8) : std::string(); }

bool IsNetworkAddress(const std::string& uri) {
  for (const char* scheme : {"http:", "https:", "ftp:"})
    if (g_ascii_strncasecmp(uri.c_str(), scheme, std::strlen(scheme)) == 0) return true;
  return false;
}

// ---- A page that could not be loaded.

// The host for a diagnostic line. An address GLib does not parse (a colon in the host
// with no port after it, a stray "%") gives the part between "//" and its path.
std::string HostOf(const char* uri) {
  g_autoptr(GUri) parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  std::string host = parsed && g_uri_get_host(parsed) ? g_uri_get_host(parsed) : "";
  if (!parsed) {
    std::string_view rest(uri);
    const std::size_t start = rest.find("//");
    rest = start == std::string_view::npos ? std::string_view() : rest.substr(start + 2);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    host = rest.substr(rest.find('@') == std::string_view::npos ? 0 : rest.rfind('@') + 1);
  }
  std::replace_if(
      host.begin(), host.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }, '?');
  return host.empty() ? "?" : host;
}

// The reason to show for a failed load, or none for a load that was stopped on
// purpose: a cancelled navigation (the hand-off's own, one replaced by the next), a
// navigation the program refused, a page handed to a plug-in or a download. A web
// address the engine cannot parse at all (a blank or a stray "%" in its host) is a
// failure like a host that is not found.
std::optional<LoadFailure> FailureToShow(const GError* error, const char* uri) {
  if (!error) return std::nullopt;
  if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI) && IsNetworkAddress(uri))
    return LoadFailure::HostNotFound;
  if (error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_PLUGIN_ERROR ||
      error->domain == WEBKIT_DOWNLOAD_ERROR)
    return std::nullopt;
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
    return std::nullopt;
  if (error->domain == G_RESOLVER_ERROR || g_error_matches(error, G_IO_ERROR, G_IO_ERROR_HOST_NOT_FOUND))
    return LoadFailure::HostNotFound;
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_TIMED_OUT: return LoadFailure::TimedOut;
      case G_IO_ERROR_CONNECTION_REFUSED:
      case G_IO_ERROR_NETWORK_UNREACHABLE:
      case G_IO_ERROR_HOST_UNREACHABLE:
      case G_IO_ERROR_CONNECTION_CLOSED:
      case G_IO_ERROR_NOT_CONNECTED: return LoadFailure::CannotConnect;
      case G_IO_ERROR_PROXY_FAILED:
      case G_IO_ERROR_PROXY_AUTH_FAILED:
      case G_IO_ERROR_PROXY_NEED_AUTH:
      case G_IO_ERROR_PROXY_NOT_ALLOWED: return LoadFailure::ProxyRefused;
      default: break;
    }
  }
  return LoadFailure::Other;
}

// The address the program's own page is shown under: the failed one, so that the view
// still reads it, unless the engine could not parse it or GLib does not take it as a
// base to join the page's links against (it warns for every such join).
const char* PageBase(const GError* error, const char* uri) {
  const bool unparsed = g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI);
  return !unparsed && g_uri_is_valid(uri, G_URI_FLAGS_NONE, nullptr) ? uri : "about:blank";
}

// ---- The program's browser control.

struct ReplyUnref {
  void operator()(WebKitScriptMessageReply* reply) const { webkit_script_message_reply_unref(reply); }
};
struct DialogUnref {
  void operator()(WebKitScriptDialog* dialog) const { webkit_script_dialog_unref(dialog); }
};

class Browser final : public WebKitBrowser {
 public:
  Browser(PageEngine& engine, WindowEvents& events, std::string control)
      : engine_(engine), events_(events), control_(std::move(control)), content_(webkit_user_content_manager_new()) {
    InstallPageScript();
    g_signal_connect(content(), (std::string("script-message-with-reply-received::") + kLinkChannel).c_str(),
                     G_CALLBACK(OnLinkMessage), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content(), kLinkChannel, nullptr);

    g_autoptr(WebKitSettings) settings = webkit_settings_new();
    // Every new-window request reaches the program, timers' window.open too.
    webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
    // The lobby's view is made while the GL probe still runs: it takes the choice when it
    // loads its first page, so the probe does not hold up the splash.
    if (engine_.webgl().Made()) {
      engine_.webgl().ApplyTo(settings);
      webgl_applied_ = true;
      ArmWebGLWatch();
    }
    // Game music starts with the page, as in a browser's app window; the boss key's mute
    // silences it with the rest of the system.
    g_autoptr(WebKitWebsitePolicies) policies =
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
    // The program's views share one page process: a game window's page then starts
    // without waiting for a process of its own, and the hidden lobby costs less.
    WebKitWebView* created;
    if (WebKitWebView* related = engine_.RelatedView()) {
      created = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager",
                                             content(), "settings", settings, "website-policies", policies, nullptr));
    } else {
      created =
          WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", engine_.context(), "user-content-manager",
                                       content(), "settings", settings, "website-policies", policies, nullptr));
    }
    // The floating reference becomes ours; the window's container takes one of its own.
    view_ = Adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(created)));
    engine_.AddView(view());

    g_signal_connect(view(), "decide-policy", G_CALLBACK(OnDecidePolicy), this);
    g_signal_connect(view(), "create", G_CALLBACK(OnCreate), this);
    g_signal_connect(view(), "mouse-target-changed", G_CALLBACK(OnMouseTarget), this);
    g_signal_connect(view(), "notify::title", G_CALLBACK(OnTitle), this);
    g_signal_connect(view(), "script-dialog", G_CALLBACK(OnScriptDialog), this);
    g_signal_connect(view(), "authenticate", G_CALLBACK(OnAuthenticate), this);
    g_signal_connect(view(), "print", G_CALLBACK(OnPrint), this);
    g_signal_connect(view(), "web-process-terminated", G_CALLBACK(OnPageProcessEnded), this);
    g_signal_connect(view(), "load-failed", G_CALLBACK(OnLoadFailed), this);
    g_signal_connect(view(), "enter-fullscreen", G_CALLBACK(OnEnterFullScreen), this);
    g_signal_connect(view(), "leave-fullscreen", G_CALLBACK(OnLeaveFullScreen), this);
    g_signal_connect(view(), "context-menu", G_CALLBACK(OnContextMenu), this);
    g_signal_connect(engine_.context(), "download-started", G_CALLBACK(OnDownloadStarted), this);
  }

  ~Browser() override {
    *alive_ = false;
    engine_.RemoveView(view());
    g_signal_handlers_disconnect_by_data(view(), this);
    g_signal_handlers_disconnect_by_data(content(), this);
    g_signal_handlers_disconnect_by_data(engine_.context(), this);
    webkit_user_content_manager_unregister_script_message_handler(content(), kLinkChannel);
    // The view goes before its content manager (members are released in reverse order).
  }

  GtkWidget* widget() override { return GTK_WIDGET(view()); }

  void Navigate(const std::string& address) override {
    if (!webgl_applied_) {
      engine_.webgl().ApplyTo(webkit_web_view_get_settings(view()));
      webgl_applied_ = true;
      ArmWebGLWatch();
    }
    webkit_web_view_load_uri(view(), GbkToUtf8(address).c_str());
  }
  std::string CurrentAddress() override { return FromWebKit(webkit_web_view_get_uri(view())); }
  std::string StatusText() override { return status_; }
  std::string Title() override { return FromWebKit(webkit_web_view_get_title(view())); }
  void SetSilent(bool silent) override { silent_ = silent; }
  void SetInputDisabled(bool disabled) override { gtk_widget_set_sensitive(GTK_WIDGET(view()), !disabled); }
  // WebKit has no cache-only mode. Offline, navigations of the page and its frames to
  // network addresses are refused (after they have been announced); subresources of
  // a page already shown still load.
  void SetOffline(bool offline) override { offline_ = offline; }
  void LeaveFullScreen() override {
    if (!page_full_screen_) return;
    webkit_web_view_evaluate_javascript(view(), "document.exitFullscreen()", -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
  }

 private:
  WebKitWebView* view() const { return view_.get(); }
  WebKitUserContentManager* content() const { return content_.get(); }

  // The page script: the link watch, and the WebGL watch while it is armed.
  void InstallPageScript() {
    webkit_user_content_manager_remove_all_scripts(content());
    const std::string text = std::string(kLinkWatchScript) + webgl_watch_.ScriptPart();
    g_autoptr(WebKitUserScript) script =
        webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content(), script);
  }
  void ArmWebGLWatch() {
    webgl_watch_.Arm(engine_.webgl());
    if (*webgl_watch_.ScriptPart()) InstallPageScript();
  }

  // Asks the window about a navigation. `this` may be gone when it returns: the
  // handler can close windows; `alive` tells.
  bool Ask(const char* target_utf8, const std::shared_ptr<bool>& alive) {
    const std::string target = FromWebKit(target_utf8);
    const bool go = events_.BrowserNavigating(control_, target);
    if (!*alive) return false;
    return go && !(offline_ && IsNetworkAddress(target_utf8 ? target_utf8 : ""));
  }

  static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer self) {
    // A new-window decision belongs to the window that is about to be asked for
    // (`create`); responses are the engine's affair.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    if (webkit_navigation_action_is_redirect(action)) return FALSE;
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::string target = uri ? uri : "";
    auto* browser = static_cast<Browser*>(self);
    std::shared_ptr<bool> alive = browser->alive_;
    GObjectPtr<WebKitPolicyDecision> held = AddRef(decision);  // the handler may run nested loops
    if (browser->Ask(target.c_str(), alive))
      webkit_policy_decision_use(decision);
    else
      webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  static gboolean OnLinkMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                gpointer self) {
    auto* browser = static_cast<Browser*>(self);
    std::shared_ptr<bool> alive = browser->alive_;
    // Both must outlive the handler's nested loops.
    GObjectPtr<JSCValue> held_value = AddRef(value);
    std::unique_ptr<WebKitScriptMessageReply, ReplyUnref> held_reply(webkit_script_message_reply_ref(reply));
    bool go = false;
    if (WebGLNeedWatch::IsReport(value)) {
      if (browser->webgl_watch_.TurnOnWebGL(browser->engine_.webgl(), browser->view(), value)) {
        browser->InstallPageScript();
        webkit_web_view_reload(browser->view());
      }
    } else if (jsc_value_is_string(value)) {
      g_autofree gchar* href = jsc_value_to_string(value);
      go = browser->Ask(href, alive);
    }
    g_autoptr(JSCValue) answer = jsc_value_new_boolean(jsc_value_get_context(value), go);
    webkit_script_message_reply_return_value(reply, answer);
    return TRUE;
  }

  // The engine's own window would be a bare one, with no address bar and no way to
  // navigate: the default course hands the address to the player's browser instead.
  // The engine opens nothing either way (window.open answers null).
  static GtkWidget* OnCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer self) {
    auto* browser = static_cast<Browser*>(self);
    std::shared_ptr<bool> alive = browser->alive_;
    GObjectPtr<WebKitWebView> held = AddRef(view);  // the handler may run nested loops
    const bool open = browser->events_.BrowserNewWindow(browser->control_);
    if (open && *alive) browser->OpenOutside(action);
    return nullptr;
  }

  void OpenOutside(WebKitNavigationAction* action) {
    WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    if (uri && *uri) events_.BrowserOpensOutside(control_, FromWebKit(uri));
  }

  // The window's own page in place of the engine's; its reload button is a link to the
  // failed address, so reloading is a navigation like any other. Loading it raises no
  // navigation decision of its own.
  static gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent, gchar* uri, GError* error, gpointer self) {
    if (!uri) return FALSE;
    const std::optional<LoadFailure> why = FailureToShow(error, uri);
    if (!why) return FALSE;
    auto* browser = static_cast<Browser*>(self);
    std::shared_ptr<bool> alive = browser->alive_;
    GObjectPtr<WebKitWebView> held = AddRef(view);
    const std::string page = browser->events_.BrowserLoadFailed(browser->control_, FromWebKit(uri), *why);
    if (!*alive || page.empty()) return FALSE;
    // The engine's message may name the address; the host is all a line may carry.
    platform::Diagnose("a page of ", HostOf(uri), " could not be loaded (", g_quark_to_string(error->domain), " ",
                       error->code, "); the view shows the program's own page");
    webkit_web_view_load_alternate_html(view, GbkToUtf8(page).c_str(), PageBase(error, uri), nullptr);
    return TRUE;
  }

  static void OnMouseTarget(WebKitWebView*, WebKitHitTestResult* hit, guint, gpointer self) {
    auto* browser = static_cast<Browser*>(self);
    browser->status_ = webkit_hit_test_result_context_is_link(hit)
                           ? FromWebKit(webkit_hit_test_result_get_link_uri(hit))
                           : std::string();
  }

  static void OnTitle(WebKitWebView* view, GParamSpec*, gpointer self) {
    auto* browser = static_cast<Browser*>(self);
    // A new page's load clears the title first; the caption keeps the old one until
    // the new page names itself.
    const char* title = webkit_web_view_get_title(view);
    if (!title || !*title) return;
    browser->events_.BrowserTitleChanged(browser->control_, Utf8ToGbk(title));
  }

  // Never the engine's own sheet: the window answers (its box, or at once when silent).
  static gboolean OnScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer self) {
    auto* browser = static_cast<Browser*>(self);
    GObjectPtr<WebKitWebView> held = AddRef(view);  // the box runs a nested loop
    std::unique_ptr<WebKitScriptDialog, DialogUnref> held_dialog(webkit_script_dialog_ref(dialog));
    const PageDialogKind kind = DialogKind(dialog);
    const char* default_text =
        kind == PageDialogKind::Prompt ? webkit_script_dialog_prompt_get_default_text(dialog) : nullptr;
    std::string text = FromWebKit(default_text);
    const bool ok = browser->events_.BrowserDialog(browser->control_, kind,
                                                   FromWebKit(webkit_script_dialog_get_message(dialog)), &text);
    AnswerDialog(dialog, ok, GbkToUtf8(text));
    return TRUE;
  }

  // The window goes full screen (or refuses) itself: the engine must not change it.
  static gboolean OnEnterFullScreen(WebKitWebView* view, gpointer self) {
    auto* browser = static_cast<Browser*>(self);
    std::shared_ptr<bool> alive = browser->alive_;
    GObjectPtr<WebKitWebView> held = AddRef(view);
    const bool follows = browser->events_.BrowserFullScreen(browser->control_, true);
    if (!*alive) return TRUE;
    browser->page_full_screen_ = follows;
    // Refused: the page's element leaves its full screen again at once.
    if (!follows) {
      webkit_web_view_evaluate_javascript(view, "document.exitFullscreen()", -1, nullptr, nullptr, nullptr, nullptr,
                                          nullptr);
    }
    return TRUE;
  }

  static gboolean OnLeaveFullScreen(WebKitWebView* view, gpointer self) {
    auto* browser = static_cast<Browser*>(self);
    if (!browser->page_full_screen_) return TRUE;
    browser->page_full_screen_ = false;
    GObjectPtr<WebKitWebView> held = AddRef(view);
    browser->events_.BrowserFullScreen(browser->control_, false);
    return TRUE;
  }

  static gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
    return KeepNoNavigation(menu) ? TRUE : FALSE;
  }

  static void OnDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer self) {
    auto* browser = static_cast<Browser*>(self);
    if (webkit_download_get_web_view(download) != browser->view()) return;
    std::weak_ptr<bool> alive = browser->alive_;
    SaveDownload(download, [browser, alive](const std::string& path) {
      if (auto still = alive.lock(); still && *still)
        browser->events_.BrowserDownloaded(browser->control_, FromWebKit(path.c_str()));
    });
  }

  static gboolean OnAuthenticate(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer self) {
    if (!static_cast<Browser*>(self)->silent_) return FALSE;
    webkit_authentication_request_cancel(request);
    return TRUE;
  }

  static gboolean OnPrint(WebKitWebView*, WebKitPrintOperation*, gpointer self) {
    return static_cast<Browser*>(self)->silent_;
  }

  static void OnPageProcessEnded(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self) {
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    auto* browser = static_cast<Browser*>(self);
    const char* uri = webkit_web_view_get_uri(view);
    // Told once the engine has finished with the ended process: a load started inside
    // its signal would race the engine's own clean-up.
    auto* ended = new ProcessEnd{browser, browser->alive_, reason == WEBKIT_WEB_PROCESS_CRASHED, uri ? uri : ""};
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* end = static_cast<ProcessEnd*>(data);
          if (*end->alive) end->browser->AnnounceProcessEnd(*end);
          return G_SOURCE_REMOVE;
        },
        ended, [](gpointer data) { delete static_cast<ProcessEnd*>(data); });
  }

  struct ProcessEnd {
    Browser* browser;
    std::shared_ptr<bool> alive;
    bool crashed;  // otherwise it went over the memory limit
    std::string shown;
  };

  void AnnounceProcessEnd(const ProcessEnd& end) {
    const AfterPageProcessEnd after = events_.BrowserProcessEnded(control_);
    const bool own_page = !after.reloads && !after.page.empty();
    if (own_page) {
      const char* base =
          g_uri_is_valid(end.shown.c_str(), G_URI_FLAGS_NONE, nullptr) ? end.shown.c_str() : "about:blank";
      webkit_web_view_load_alternate_html(view(), GbkToUtf8(after.page).c_str(), base, nullptr);
    }
    // The address without its query: a lobby address carries its signature there.
    const std::string_view shown(end.shown);
    platform::Diagnose("page process ended (", end.crashed ? "crashed" : "memory limit", "); ",
                       after.reloads ? "the view loads its page again: "
                       : own_page    ? "not again, the view shows the program's own page: "
                                     : "not again: ",
                       shown.substr(0, shown.find_first_of("?#")));
  }

  PageEngine& engine_;
  WindowEvents& events_;
  const std::string control_;
  GObjectPtr<WebKitUserContentManager> content_;
  GObjectPtr<WebKitWebView> view_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::string status_;
  bool silent_ = false;
  bool offline_ = false;
  bool webgl_applied_ = false;     // the view's settings hold the WebGL choice
  bool page_full_screen_ = false;  // the page's element is in its full screen
  WebGLNeedWatch webgl_watch_;
};

}  // namespace

std::unique_ptr<WebKitBrowser> WebKitBrowser::Create(PageEngine& engine, WindowEvents& events, std::string control) {
  return std::make_unique<Browser>(engine, events, std::move(control));
}

}  // namespace gamebox::ui::gtk
