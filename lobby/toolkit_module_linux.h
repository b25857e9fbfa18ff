// The Linux program in two files: the program itself, which needs little more than the
// C and C++ libraries and GLib, and its toolkit module (GTK, WebKitGTK and the services
// that need the desktop's libraries). Linked into the program, the toolkit's ~180
// libraries are mapped and bound before main and the site lookup would wait for them;
// loaded by main, they load while the lookup's round trip runs.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gl_renderer.h"
#include "platform/linux/page_engine_folders_linux.h"
#include "platform/shell.h"
#include "ui/windows/backend.h"

namespace gamebox::lobby {

// Raised whenever ToolkitModule changes: a program loads only a module of its own kind.
inline constexpr int kToolkitModuleVersion = 2;
inline constexpr char kToolkitModuleFile[] = "gamebox-toolkit.so";
inline constexpr char kToolkitModuleEntry[] = "gamebox_toolkit_module";

// What the module gives the program: the window backend and the toolkit's services.
struct ToolkitModule {
  int version = kToolkitModuleVersion;
  // Starts the page engine with the site's folders, then the probe given; the views' WebGL
  // follows the GameWebGL setting. Null when no display can be opened.
  std::unique_ptr<ui::WindowBackend> (*create_backend)(
      int* argc, char*** argv, const platform::linux_::PageEngineFolders& folders, std::string game_webgl_setting,
      std::unique_ptr<platform::GlRendererProbe> (*start_gl_renderer_probe)()) = nullptr;
  std::unique_ptr<platform::GlRendererProbe> (*start_gl_renderer_probe)() = nullptr;
  // A program opened through the shell gets `preload` as its LD_PRELOAD (none: unset).
  std::unique_ptr<platform::Shell> (*create_shell)(std::optional<std::string> preload) = nullptr;
};

// The module from the first of `folders` that holds one of this program's kind, in a
// folder no other user can write to; null, with a diagnostic line each, when none does.
const ToolkitModule* LoadToolkitModule(const std::vector<std::string>& folders);

}  // namespace gamebox::lobby
