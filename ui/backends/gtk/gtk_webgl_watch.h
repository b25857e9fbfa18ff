// A game that cannot do without WebGL, in a view that offers none because the GL is a
// software rasteriser: the page script wraps `getContext` of canvases; when a page asks for
// a WebGL context, gets none, and then fails (an uncaught error) or makes no 2D context
// within a second, it reports through the page script's channel, and the view turns WebGL
// on and loads the page again, once while it lives. Engines with a canvas path never get
// that far: they do not ask for WebGL where `WebGLRenderingContext` is missing.
#pragma once

typedef struct _JSCValue JSCValue;
typedef struct _WebKitWebView WebKitWebView;

namespace gamebox::ui::gtk {

class WebGLOffer;

class WebGLNeedWatch {
 public:
  // Once the view's settings hold the offer's choice: armed when the software-GL policy took
  // WebGL away.
  void Arm(WebGLOffer& offer);

  // The part of the page script that watches; empty when not armed.
  const char* ScriptPart() const;

  // Whether a page message is the watch's report (an object), not a link's address.
  static bool IsReport(JSCValue* message);

  // Takes a report from `view`'s page. True when the view's settings now offer WebGL and the
  // page is to be loaded again (with the watch taken out of the page script); the decision
  // and the reason go to the diagnostic log either way.
  bool TurnOnWebGL(WebGLOffer& offer, WebKitWebView* view, JSCValue* report);

 private:
  bool armed_ = false;
  bool reloaded_ = false;
};

}  // namespace gamebox::ui::gtk
