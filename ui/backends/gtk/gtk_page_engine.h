// The page engine as the program's views share it: one web context (one network
// process, cache and cookie store), one page process started early by a hidden view,
// and what the views offer of WebGL. The backend owns it; it outlives every view.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gl_renderer.h"
#include "platform/linux/page_engine_folders_linux.h"
#include "ui/backends/gtk/gobject_ptr.h"
#include "ui/backends/gtk/gtk_webgl.h"

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserMessage WebKitUserMessage;

namespace gamebox::ui::gtk {

// Starts a GL renderer probe (platform/linux/gl_renderer_linux.h in the program).
using GlRendererProbeStart = std::unique_ptr<platform::GlRendererProbe> (*)();

class PageEngine {
 public:
  // The site's cookies, storage and cache live in `folders`; the views' WebGL choice
  // follows `game_webgl_setting` (GameWebGL).
  PageEngine(const platform::linux_::PageEngineFolders& folders, std::string game_webgl_setting);
  ~PageEngine();
  PageEngine(const PageEngine&) = delete;
  PageEngine& operator=(const PageEngine&) = delete;

  // Starts the page process now, with a hidden view of its own, so that it loads while
  // the first window is being made; then the GL renderer probe (none: WebGL is offered),
  // on a thread, which slowed the process's launch by tens of milliseconds when it
  // loaded the GL driver alongside.
  void Start(GlRendererProbeStart start_gl_renderer_probe);

  // Processes events until the page process has begun its initialisation, or for
  // `bound_ms` at most; returns at once when no process is on its way, when it has begun
  // already, or when its start signal is not installed. A wait that follows it then
  // overlaps the process's own start-up instead of holding it.
  void AwaitPageProcessStart(int bound_ms);

  // The views' side. A new view shares the page process of this one (null before Start).
  WebKitWebView* RelatedView() const;
  WebKitWebContext* context() const { return context_.get(); }
  void AddView(WebKitWebView* view) { views_.push_back(view); }
  void RemoveView(WebKitWebView* view);
  WebGLOffer& webgl() { return webgl_; }

 private:
  void WatchPageStart();
  static gboolean OnContextMessage(WebKitWebContext*, WebKitUserMessage* message, gpointer self);

  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<WebKitWebView> engine_view_;  // never shown; lives for the run
  std::vector<WebKitWebView*> views_;      // the program's live views, oldest first
  bool start_awaited_ = false;             // the start signal's module is in place and the process on its way
  bool start_begun_ = false;               // the page process has said it begun its initialisation
  WebGLOffer webgl_;
};

}  // namespace gamebox::ui::gtk
