// The Linux GL renderer probe: EGL on Mesa's surfaceless platform (no window-system
// connection, so it can run on a thread while GTK starts), an OpenGL ES context, and
// its GL_RENDERER. The work starts on a thread of its own when the probe is created.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/gl_renderer.h"

namespace gamebox::platform::linux_ {

std::unique_ptr<GlRendererProbe> StartGlRendererProbe();

// The same query on the calling thread (for tests); nothing when EGL offers no context.
std::optional<std::string> QueryEglRenderer();

}  // namespace gamebox::platform::linux_
