#include "ui/backends/gtk/gtk_webgl.h"

#include <webkit2/webkit2.h>

#include <chrono>

#include "platform/diagnostics.h"

namespace gamebox::ui::gtk {
namespace {

// The probe usually answers while GTK starts; when it is slower than this, WebGL stays
// offered rather than holding up the first window.
constexpr std::chrono::milliseconds kProbeWait(300);

}  // namespace

bool WebGLOffer::Offered() {
  if (offered_) return *offered_;
  if (!probe_) return *(offered_ = true);
  bool unknown = false;
  const platform::GameWebGL setting = parsed_ = platform::ParseGameWebGL(setting_, &unknown);
  const auto asked = std::chrono::steady_clock::now();
  const platform::WebGLChoice choice = platform::ChooseWebGL(setting, *probe_, kProbeWait);
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
  renderer_ = choice.renderer;
  if (unknown) platform::Diagnose("GameWebGL=", setting_, " is not auto, on or off; taken as auto");
  platform::Diagnose(platform::DescribeWebGLChoice(setting, choice), " (waited ", waited.count(), " ms for the probe)");
  return *(offered_ = choice.offered);
}

// Only WebGL: on software GL the benchmark's sprite page gained nothing from the engine's other
// options (compositing policy, canvas 2D acceleration, its CPU rendering) that did not cost the
// small scene several times the CPU; bench/RESULTS.md has the figures.
void WebGLOffer::ApplyTo(WebKitSettings* settings) {
  webkit_settings_set_enable_webgl(settings, Offered() ? TRUE : FALSE);
}

bool WebGLOffer::WatchPages() {
  Offered();
  return platform::WatchForWebGLNeed(parsed_, renderer_);
}

bool WebGLOffer::TurnOnForPage(bool reloaded_before) {
  Offered();
  return platform::TurnOnWebGLForPage(parsed_, renderer_, reloaded_before);
}

}  // namespace gamebox::ui::gtk
