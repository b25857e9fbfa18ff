#include "ui/backends/gtk/gtk_webgl.h"

#include <webkit2/webkit2.h>

#include <chrono>
#include <optional>
#include <utility>

#include "platform/diagnostics.h"

namespace gamebox::ui::gtk {
namespace {

// The probe usually answers while GTK starts; when it is slower than this, WebGL stays
// offered rather than holding up the first window.
constexpr std::chrono::milliseconds kProbeWait(300);

struct Pending {
  std::string setting;
  platform::GlRendererProbe* probe = nullptr;
};

Pending& PendingChoice() {
  static Pending pending;
  return pending;
}

std::optional<bool>& Offered() {
  static std::optional<bool> offered;
  return offered;
}

bool WebGLOffered() {
  std::optional<bool>& offered = Offered();
  if (offered) return *offered;
  const Pending& pending = PendingChoice();
  if (!pending.probe) return *(offered = true);
  bool unknown = false;
  const platform::GameWebGL setting = platform::ParseGameWebGL(pending.setting, &unknown);
  const auto asked = std::chrono::steady_clock::now();
  const platform::WebGLChoice choice = platform::ChooseWebGL(setting, *pending.probe, kProbeWait);
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
  if (unknown) platform::Diagnose("GameWebGL=", pending.setting, " is not auto, on or off; taken as auto");
  platform::Diagnose(platform::DescribeWebGLChoice(setting, choice), " (waited ", waited.count(), " ms for the probe)");
  return *(offered = choice.offered);
}

}  // namespace

void SetWebGLChoice(std::string game_webgl_setting, platform::GlRendererProbe& probe) {
  PendingChoice() = {std::move(game_webgl_setting), &probe};
}

bool WebGLChoiceMade() { return Offered().has_value() || PendingChoice().probe == nullptr; }

// Only WebGL: on software GL the benchmark's sprite page gained nothing from the engine's other
// options (compositing policy, canvas 2D acceleration, its CPU rendering) that did not cost the
// small scene several times the CPU; bench/RESULTS.md has the figures.
void ApplyWebGLChoice(WebKitSettings* settings) {
  webkit_settings_set_enable_webgl(settings, WebGLOffered() ? TRUE : FALSE);
}

}  // namespace gamebox::ui::gtk
