// What the program's web views offer of the page engine's GPU features. The choice is
// made once, when the first view loads a page (the lobby's, after the splash, by when the
// probe has long answered): the GameWebGL setting and the GL renderer probe (started
// early at start-up, asked then with a bound) decide.
#pragma once

#include <string>

#include "platform/gl_renderer.h"

typedef struct _WebKitSettings WebKitSettings;

namespace gamebox::ui::gtk {

// `probe` must outlive the program's web views. Without this call, WebGL is offered.
void SetWebGLChoice(std::string game_webgl_setting, platform::GlRendererProbe& probe);

// Whether the choice is made (or there is none to make): applying it then waits for nothing.
bool WebGLChoiceMade();

// Applies the choice to a view's settings (the first call makes the choice, and may wait
// for the probe). A view takes it before it loads its first page.
void ApplyWebGLChoice(WebKitSettings* settings);

}  // namespace gamebox::ui::gtk
