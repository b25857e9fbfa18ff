// The Linux program in two files: the program itself, which needs little more than the
// C and C++ libraries and GLib, and its toolkit module (GTK, WebKitGTK and the services
// that need the desktop's libraries). Linked into the program, the toolkit's ~180
// libraries are mapped and bound before main and the site lookup would wait for them;
// loaded by main, they load while the lookup's round trip runs.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gamebox_build_id.h"
#include "platform/gl_renderer.h"
#include "platform/linux/page_engine_folders_linux.h"
#include "platform/shell.h"
#include "ui/windows/backend.h"

namespace gamebox::lobby {

inline constexpr char kToolkitModuleFile[] = "gamebox-toolkit.so";
inline constexpr char kToolkitModuleEntry[] = "gamebox_toolkit_module";
// The module's build id, a string: the program uses only a module built with it, so looks
// this up before anything of the module is called.
inline constexpr char kToolkitModuleBuildId[] = "gamebox_toolkit_build_id";
inline constexpr char kThisBuildId[] = GAMEBOX_BUILD_ID;

// What the module gives the program: the window backend and the toolkit's services.
struct ToolkitModule {
  // Starts the page engine with the site's folders, then the probe given; the views' WebGL
  // follows the GameWebGL setting. Null when no display can be opened.
  std::unique_ptr<ui::WindowBackend> (*create_backend)(
      int* argc, char*** argv, const platform::linux_::PageEngineFolders& folders, std::string game_webgl_setting,
      std::unique_ptr<platform::GlRendererProbe> (*start_gl_renderer_probe)()) = nullptr;
  std::unique_ptr<platform::GlRendererProbe> (*start_gl_renderer_probe)() = nullptr;
  std::unique_ptr<platform::Shell> (*create_shell)() = nullptr;
};

// The module from the first of `folders` that holds one of this build, loaded only when
// the module and its folder are safe to load from (LoadModuleFrom); null, with a
// diagnostic line each, when none does. The module stays loaded for the run.
const ToolkitModule* LoadToolkitModule(const std::vector<std::string>& folders);

}  // namespace gamebox::lobby
