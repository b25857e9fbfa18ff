// What the program's web views offer of the page engine's GPU features. The choice is
// made once, when the first view loads a page (the lobby's, after the splash, by when the
// probe has long answered): the GameWebGL setting and the GL renderer probe (started
// early at start-up, asked then with a bound) decide.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/gl_renderer.h"

typedef struct _WebKitSettings WebKitSettings;

namespace gamebox::ui::gtk {

class WebGLOffer {
 public:
  explicit WebGLOffer(std::string game_webgl_setting) : setting_(std::move(game_webgl_setting)) {}

  // The probe the choice asks; without one, WebGL is offered.
  void SetProbe(std::unique_ptr<platform::GlRendererProbe> probe) { probe_ = std::move(probe); }

  // Whether the choice is made (or there is none to make): applying it then waits for nothing.
  bool Made() const { return offered_.has_value() || probe_ == nullptr; }

  // Applies the choice to a view's settings (the first call makes the choice, and may wait
  // for the probe). A view takes it before it loads its first page.
  void ApplyTo(WebKitSettings* settings);

  // Whether views watch their pages for a game that cannot do without WebGL (the software-GL
  // policy took it away), and whether such a report turns it on; both after the choice is made.
  bool WatchPages();
  bool TurnOnForPage(bool reloaded_before);

 private:
  bool Offered();

  std::string setting_;
  std::unique_ptr<platform::GlRendererProbe> probe_;
  std::optional<bool> offered_;
  platform::GameWebGL parsed_ = platform::GameWebGL::kAuto;
  std::optional<std::string> renderer_;
};

}  // namespace gamebox::ui::gtk
