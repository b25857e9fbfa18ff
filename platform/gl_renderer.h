// Whether the program's web views offer WebGL. Without a GPU the page engine's GL is a
// software rasteriser, and WebGL on it costs several cores for fewer frames than the
// engine's own canvas 2D path, so engines that can fall back are better off without it.
// With a GPU nothing changes. The operator's GameWebGL setting can force either way.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace gamebox::platform {

// The GameWebGL setting (GAMEBOX_GAME_WEBGL, gamebox.ini key GameWebGL).
enum class GameWebGL { kAuto, kOn, kOff };

// "auto", "on" or "off", case and blanks ignored; an empty value is auto. Anything else
// counts as auto and sets `*unknown` when given.
GameWebGL ParseGameWebGL(std::string_view value, bool* unknown = nullptr);

// True when a GL renderer string names a software rasteriser (llvmpipe, softpipe,
// swrast, ...). Pure.
bool IsSoftwareRenderer(std::string_view renderer);

// The policy. `renderer` is the GL renderer string, or nothing when it could not be
// found out in time: then WebGL stays offered, as it would be without this check.
bool OfferWebGL(GameWebGL setting, const std::optional<std::string>& renderer);

// Whether a view that offers no WebGL watches its pages for a game that cannot do without it:
// only when the software-GL policy took WebGL away (auto on a software rasteriser), never
// when the operator turned it off or a GPU offers it anyway. Pure.
bool WatchForWebGLNeed(GameWebGL setting, const std::optional<std::string>& renderer);

// Whether a page's report that it cannot do without WebGL (it asked for a WebGL context,
// got none, and then failed or drew no 2D canvas) turns WebGL on for its view and loads the
// page again. `reloaded_before`: the view did so once already; a view reloads only once while
// it lives. Pure.
bool TurnOnWebGLForPage(GameWebGL setting, const std::optional<std::string>& renderer, bool reloaded_before);

// Finds out which GL the page engine will draw with. Implementations start the work
// when created (on a thread of their own) so that asking later costs little.
class GlRendererProbe {
 public:
  virtual ~GlRendererProbe() = default;
  // The GL renderer string; nothing when unknown or not known within `wait`.
  virtual std::optional<std::string> Renderer(std::chrono::milliseconds wait) = 0;
};

// Asks `probe` (waiting at most `wait`) and applies the policy.
struct WebGLChoice {
  bool offered = true;
  std::optional<std::string> renderer;
};
WebGLChoice ChooseWebGL(GameWebGL setting, GlRendererProbe& probe, std::chrono::milliseconds wait);

// One line for the diagnostic log: the renderer, whether it is software, the choice.
std::string DescribeWebGLChoice(GameWebGL setting, const WebGLChoice& choice);

}  // namespace gamebox::platform
