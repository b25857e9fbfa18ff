/*
 * Detects pages that fail for want of a WebGL context and switches WebGL on for their view, at
 * most once. Arming asks the offer whether to watch; only then does the page script get the
 * watching part, which posts an object with a `webglNeeded` reason. The view's message handler can
 * tell that object from other messages and pass it on to be decided. `armed_` and `reloaded_`
 * carry the state between these steps, so arming has to come before the script is put together,
 * and the script has to be put together again before the page is reloaded.
 */
#include "ui/backends/gtk/gtk_webgl_watch.h"

#include <webkit2/webkit2.h>

#include <string>

#include "platform/diagnostics.h"
#include "ui/backends/gtk/gtk_webgl.h"

namespace gamebox::ui::gtk {
namespace {

// Appended to the page script, inside which `channel` is the program's message handler. Only
// armed where the view offers no WebGL, so `WebGLRenderingContext` is missing there. The
// wrapper returns what the engine gives and changes nothing for the page.
constexpr char kWatchScript[] = R"JS(
(function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers.gameboxLink;
  if (!channel || typeof WebGLRenderingContext !== 'undefined') return;
  var webglKinds = { 'webgl': true, 'webgl2': true, 'experimental-webgl': true };
  var refused = false, drew2d = false, reported = false;
  function report(why) {
    if (reported || drew2d) return;
    reported = true;
    channel.postMessage({ webglNeeded: why }).catch(function () {});
  }
  function onError() { report('an uncaught error after no WebGL context'); }
  function onRefused() {
    if (refused) return;
    refused = true;
    window.addEventListener('error', onError, true);
    window.addEventListener('unhandledrejection', onError, true);
    setTimeout(function () { report('no 2D context within a second after no WebGL context'); }, 1000);
  }
  function wrap(type) {
    var proto = type && type.prototype;
    var original = proto && proto.getContext;
    if (typeof original !== 'function') return;
    var getContext = function getContext(kind) {
      var context = original.apply(this, arguments);
      if (kind === '2d' && context) drew2d = true;
      else if (!context && webglKinds[kind] === true) onRefused();
      return context;
    };
    Object.defineProperty(proto, 'getContext', { value: getContext, writable: true, configurable: true });
  }
  wrap(window.HTMLCanvasElement);
  wrap(window.OffscreenCanvas);
})();
)JS";

// Gives just the host for the log, leaving out path and query. A null or unparsable address, or
// one without a host such as about:blank, gives "?".
std::string HostOf(const char* uri) {
  g_autoptr(GUri) parsed = uri ? g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr) : nullptr;
  const char* host = parsed ? g_uri_get_host(parsed) : nullptr;
  return host ? host : "?";
}

}  // namespace

// Once the view has reloaded, the offer is no longer asked and the watch stays off. Before that,
// asking may make the WebGL choice and so wait for the probe.
void WebGLNeedWatch::Arm(WebGLOffer& offer) { armed_ = !reloaded_ && offer.WatchPages(); }

// Either result is a static string, never null, so the caller can append it as it is and need not
// free it.
const char* WebGLNeedWatch::ScriptPart() const { return armed_ ? kWatchScript : ""; }

bool WebGLNeedWatch::IsReport(JSCValue* message) {
  return jsc_value_is_object(message) && jsc_value_object_has_property(message, "webglNeeded");
}

bool WebGLNeedWatch::TurnOnWebGL(WebGLOffer& offer, WebKitWebView* view, JSCValue* report) {
  g_autoptr(JSCValue) why_value = jsc_value_object_get_property(report, "webglNeeded");
  // Both branches allocate, because `g_autofree` frees the result either way.
  g_autofree gchar* why = jsc_value_is_string(why_value) ? jsc_value_to_string(why_value) : g_strdup("?");
  const std::string host = HostOf(webkit_web_view_get_uri(view));
  // `armed_` is tested first, so a late second report, after WebGL was turned on, is refused
  // without asking the offer.
  if (!armed_ || !offer.TurnOnForPage(reloaded_)) {
    platform::Diagnose(
        "a page of ", host, " cannot do without WebGL (", why,
        "); the view keeps WebGL off (it loaded a page again for it once already, or the setting says so)");
    return false;
  }
  // Nothing resets this, so a page that still fails after the reload cannot set off a loop of
  // reloads.
  reloaded_ = true;
  armed_ = false;
  webkit_settings_set_enable_webgl(webkit_web_view_get_settings(view), TRUE);
  platform::Diagnose("a page of ", host, " cannot do without WebGL (", why,
                     "); the view turns WebGL on and loads the page again, once");
  // The reload is left to the caller; the setting is already changed by then, so the new load gets
  // WebGL.
  return true;
}

}  // namespace gamebox::ui::gtk
