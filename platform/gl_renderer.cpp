/*
 * Turns the operator's setting and the GL renderer's name into a yes or no on WebGL. The setting's
 * text is parsed first; a forced value then decides alone, while auto looks for known software
 * rasterisers in the name. The rules for offering WebGL, watching a page and turning WebGL on
 * later share that one name check, so they cannot disagree about a renderer.
 */
#include "platform/gl_renderer.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace gamebox::platform {
namespace {

std::string Lowercase(std::string_view text) {
  std::string out(text);
  // Taken as unsigned char because std::tolower is undefined for negative values, which bytes
  // above 127 become where char is signed.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The result points into the caller's text and is valid only as long as that text.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

const char* Name(GameWebGL setting) {
  switch (setting) {
    case GameWebGL::kOn: return "on";
    case GameWebGL::kOff: return "off";
    case GameWebGL::kAuto: break;
  }
  return "auto";
}

}  // namespace

GameWebGL ParseGameWebGL(std::string_view value, bool* unknown) {
  const std::string word = Lowercase(Trim(value));
  // Cleared before the early returns, so "on" and "off" also leave it false.
  if (unknown) *unknown = false;
  if (word == "on") return GameWebGL::kOn;
  if (word == "off") return GameWebGL::kOff;
  if (!word.empty() && word != "auto" && unknown) *unknown = true;
  return GameWebGL::kAuto;
}

bool IsSoftwareRenderer(std::string_view renderer) {
  // Mesa's rasterisers (llvmpipe, softpipe, swrast and its "Software Rasterizer"), the
  // Windows and VM fallbacks (GDI Generic, Microsoft Basic Render Driver, SwiftShader).
  static constexpr std::array<std::string_view, 7> kSoftware = {
      "llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader", "gdi generic", "microsoft basic render"};
  // The name is lowered and searched as a substring, so entries in the list must be lower case:
  // "Mesa DRI Software Rasterizer" matches through "software rasterizer".
  const std::string lower = Lowercase(renderer);
  return std::any_of(kSoftware.begin(), kSoftware.end(),
                     [&](std::string_view name) { return lower.find(name) != std::string::npos; });
}

bool OfferWebGL(GameWebGL setting, const std::optional<std::string>& renderer) {
  switch (setting) {
    case GameWebGL::kOn: return true;
    case GameWebGL::kOff: return false;
    case GameWebGL::kAuto: break;
  }
  // Only a recognised name takes WebGL away; a missing renderer, an empty one or one not in the
  // list keeps it.
  return !renderer || !IsSoftwareRenderer(*renderer);
}

bool WatchForWebGLNeed(GameWebGL setting, const std::optional<std::string>& renderer) {
  return setting == GameWebGL::kAuto && renderer && IsSoftwareRenderer(*renderer);
}

bool TurnOnWebGLForPage(GameWebGL setting, const std::optional<std::string>& renderer, bool reloaded_before) {
  // With auto on llvmpipe the first report gives true; once the view has reloaded it gives false,
  // which keeps a page that fails again from reloading without end.
  return !reloaded_before && WatchForWebGLNeed(setting, renderer);
}

WebGLChoice ChooseWebGL(GameWebGL setting, GlRendererProbe& probe, std::chrono::milliseconds wait) {
  WebGLChoice choice;
  // A forced setting needs no answer; the renderer is still asked without waiting, for the log.
  choice.renderer = probe.Renderer(setting == GameWebGL::kAuto ? wait : std::chrono::milliseconds(0));
  choice.offered = OfferWebGL(setting, choice.renderer);
  return choice;
}

std::string DescribeWebGLChoice(GameWebGL setting, const WebGLChoice& choice) {
  std::string line = "GL renderer: ";
  if (choice.renderer) {
    line += "\"" + *choice.renderer + "\" (" + (IsSoftwareRenderer(*choice.renderer) ? "software" : "hardware") + ")";
  } else {
    line += "unknown";
  }
  line += std::string("; GameWebGL=") + Name(setting) + "; web views offer WebGL: " + (choice.offered ? "yes" : "no");
  return line;
}

}  // namespace gamebox::platform
