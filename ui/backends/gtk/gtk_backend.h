// The GTK 3 window backend (X11 display backend forced).
#pragma once

#include <memory>
#include <string>

#include "platform/gl_renderer.h"
#include "platform/linux/page_engine_folders_linux.h"
#include "ui/windows/backend.h"

namespace gamebox::ui::gtk {

// Initialises GTK and starts the page engine's page process right after, keeping the site's
// cookies, storage and cache in `folders`; then the GL renderer probe with
// `start_gl_renderer_probe` (none: WebGL is offered). The views' WebGL choice follows
// `game_webgl_setting` (GameWebGL). Null when no display can be opened.
std::unique_ptr<WindowBackend> CreateBackend(int* argc, char*** argv,
                                             const platform::linux_::PageEngineFolders& folders,
                                             std::string game_webgl_setting,
                                             std::unique_ptr<platform::GlRendererProbe> (*start_gl_renderer_probe)());

}  // namespace gamebox::ui::gtk
