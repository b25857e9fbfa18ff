// What the program's web views offer of the page engine's GPU features. The choice is
// made once, when the first view's settings are made: the GameWebGL setting and the GL
// renderer probe (started early at start-up, asked then with a bound) decide.
#pragma once

#include <string>

#include "platform/gl_renderer.h"

typedef struct _WebKitSettings WebKitSettings;

namespace gamebox::ui::gtk {

// `probe` must outlive the program's web views. Without this call, WebGL is offered.
void SetWebGLChoice(std::string game_webgl_setting, platform::GlRendererProbe& probe);

// Applies the choice to a new view's settings (the first call makes the choice).
void ApplyWebGLChoice(WebKitSettings* settings);

}  // namespace gamebox::ui::gtk
