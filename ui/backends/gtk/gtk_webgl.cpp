#include "ui/backends/gtk/gtk_webgl.h"

#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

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

bool Logging() {
  const char* value = std::getenv("GAMEBOX_LOG");
  return value && std::strcmp(value, "1") == 0;
}

bool WebGLOffered() {
  static std::optional<bool> offered;
  if (offered) return *offered;
  const Pending& pending = PendingChoice();
  if (!pending.probe) return *(offered = true);
  bool unknown = false;
  const platform::GameWebGL setting = platform::ParseGameWebGL(pending.setting, &unknown);
  const auto asked = std::chrono::steady_clock::now();
  const platform::WebGLChoice choice = platform::ChooseWebGL(setting, *pending.probe, kProbeWait);
  if (Logging()) {
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    if (unknown) std::fprintf(stderr, "gamebox: GameWebGL=%s is not auto, on or off; taken as auto\n",
                              pending.setting.c_str());
    std::fprintf(stderr, "gamebox: %s (waited %lld ms for the probe)\n",
                 platform::DescribeWebGLChoice(setting, choice).c_str(), static_cast<long long>(waited.count()));
  }
  return *(offered = choice.offered);
}

}  // namespace

void SetWebGLChoice(std::string game_webgl_setting, platform::GlRendererProbe& probe) {
  PendingChoice() = {std::move(game_webgl_setting), &probe};
}

// Only WebGL: on software GL the benchmark's sprite page showed no gain from changing the
// compositing policy or the canvas 2D acceleration away from the engine's defaults.
void ApplyWebGLChoice(WebKitSettings* settings) {
  webkit_settings_set_enable_webgl(settings, WebGLOffered() ? TRUE : FALSE);
}

}  // namespace gamebox::ui::gtk
