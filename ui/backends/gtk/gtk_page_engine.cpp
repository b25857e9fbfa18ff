#include "ui/backends/gtk/gtk_page_engine.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/diagnostics.h"
#include "platform/linux/module_folder_linux.h"
#include "ui/backends/gtk/page_start/page_start_message.h"

namespace gamebox::ui::gtk {
namespace {

// What a new view loads to start its page process early.
constexpr char kWarmUpAddress[] = "about:blank";
// The cookie store in the site's data folder (the engine's SQLite form).
constexpr char kCookieFile[] = "cookies.sqlite";

const char* Env(const char* lower, const char* upper) {
  const char* v = std::getenv(lower);
  if (!v || !*v) v = std::getenv(upper);
  return v && *v ? v : nullptr;
}

// WebKit reads http_proxy itself only outside GNOME desktops; the environment is
// applied here so that it holds everywhere.
void ApplyProxyFromEnvironment(WebKitWebsiteDataManager* data) {
  const char* http = Env("http_proxy", "HTTP_PROXY");
  const char* https = Env("https_proxy", "HTTPS_PROXY");
  if (!http && !https) return;
  std::vector<std::string> ignore;
  if (const char* no_proxy = Env("no_proxy", "NO_PROXY")) {
    g_auto(GStrv) parts = g_strsplit(no_proxy, ",", -1);
    for (gchar** p = parts; *p; ++p) {
      std::string host = g_strstrip(*p);
      if (!host.empty()) ignore.push_back(host);
    }
  }
  std::vector<const gchar*> ignore_list;
  ignore_list.reserve(ignore.size() + 1);
  for (const std::string& h : ignore) ignore_list.push_back(h.c_str());
  ignore_list.push_back(nullptr);
  g_autoptr(WebKitNetworkProxySettings) settings =
      webkit_network_proxy_settings_new(http, ignore.empty() ? nullptr : ignore_list.data());
  if (https) webkit_network_proxy_settings_add_proxy_for_scheme(settings, "https", https);
  webkit_website_data_manager_set_network_proxy_settings(data, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
}

// The start signal's folder: beside the program (an installed package), else where the build put
// it. Empty when neither holds it: a copy of the bare program. The page engine loads every
// module of the folder into the page process: only a folder whose every file is safe to load will do.
std::string PageStartFolder() {
#ifdef GAMEBOX_PAGE_START_DIR
  const char* built_in = GAMEBOX_PAGE_START_DIR;
#else
  const char* built_in = nullptr;
#endif
  for (const std::string& folder : platform::linux_::ModuleFolders(kPageStartFolder, built_in)) {
    if (platform::linux_::SafeFolderOfModules(folder, kPageStartModule, "the page process's start signal")) {
      return folder;
    }
  }
  return {};
}

// The site's own folders; cookies in a file there, so that a login outlives the program as in
// a browser (session cookies still end with it).
GObjectPtr<WebKitWebContext> SiteContext(const platform::linux_::PageEngineFolders& folders) {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS  // the 4.1 API's way to name the folders
      g_autoptr(WebKitWebsiteDataManager) data = WEBKIT_WEBSITE_DATA_MANAGER(
          g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory",
                       folders.data.empty() ? nullptr : folders.data.c_str(), "base-cache-directory",
                       folders.cache.empty() ? nullptr : folders.cache.c_str(), nullptr));
  G_GNUC_END_IGNORE_DEPRECATIONS
  GObjectPtr<WebKitWebContext> context = Adopt(webkit_web_context_new_with_website_data_manager(data));
  if (!folders.data.empty()) {
    g_autofree gchar* cookies = g_build_filename(folders.data.c_str(), kCookieFile, nullptr);
    webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(context.get()), cookies,
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  }
  return context;
}

}  // namespace

PageEngine::PageEngine(const platform::linux_::PageEngineFolders& folders, std::string game_webgl_setting)
    : context_(SiteContext(folders)), webgl_(std::move(game_webgl_setting)) {
  ApplyProxyFromEnvironment(webkit_web_context_get_website_data_manager(context()));
  WatchPageStart();  // before the first view starts the page process
}

PageEngine::~PageEngine() { g_signal_handlers_disconnect_by_data(context(), this); }

void PageEngine::Start(GlRendererProbeStart start_gl_renderer_probe) {
  if (!engine_view_) {
    // The floating reference becomes ours; the view never shows, and the program's views share its process.
    engine_view_ = Adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new_with_context(context()))));
    webkit_web_view_load_uri(engine_view_.get(), kWarmUpAddress);
  }
  if (start_gl_renderer_probe) webgl_.SetProbe(start_gl_renderer_probe());
}

WebKitWebView* PageEngine::RelatedView() const { return views_.empty() ? engine_view_.get() : views_.front(); }

void PageEngine::RemoveView(WebKitWebView* view) {
  views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
}

gboolean PageEngine::OnContextMessage(WebKitWebContext*, WebKitUserMessage* message, gpointer self) {
  if (std::strcmp(webkit_user_message_get_name(message), kPageStartMessage) != 0) return FALSE;
  static_cast<PageEngine*>(self)->start_begun_ = true;
  return TRUE;
}

void PageEngine::WatchPageStart() {
  const std::string folder = PageStartFolder();
  if (folder.empty()) {
    platform::Diagnose("the page process's start signal (", kPageStartFolder, "/", kPageStartModule,
                       " beside the program) is missing; the page process starts after the splash");
    return;
  }
  webkit_web_context_set_web_extensions_directory(context(), folder.c_str());
  g_signal_connect(context(), "user-message-received", G_CALLBACK(OnContextMessage), this);
  start_awaited_ = true;
}

void PageEngine::AwaitPageProcessStart(int bound_ms) {
  if (!start_awaited_ || start_begun_) return;
  const gint64 deadline = g_get_monotonic_time() + gint64{bound_ms} * 1000;
  while (!start_begun_ && g_get_monotonic_time() < deadline) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  if (!start_begun_) {
    platform::Diagnose("the page process had not begun its start-up within ", bound_ms,
                       " ms; it goes on after the splash");
  }
  // Once: a later wait has nothing to overlap.
  start_awaited_ = false;
}

}  // namespace gamebox::ui::gtk
