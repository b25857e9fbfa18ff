// The Linux program: the portable core and the services the start needs; the GTK 3 +
// WebKitGTK window backend and the desktop's services come from the toolkit module,
// loaded once the site lookup is on its way.
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lobby/launcher.h"
#include "lobby/toolkit_module_linux.h"
#include "platform/linux/linux_services.h"
#include "platform/linux/module_folder_linux.h"
#include "platform/linux/page_engine_folders_linux.h"
#include "portal/site_identity.h"
#include "ui/windows/window_rules.h"

namespace {

// libcurl starts its name resolver's thread only once the request is on its way, and a
// thread cannot start while the loader holds its lock for the toolkit's libraries: the
// toolkit waits this long at most for the lookup's connection to open.
constexpr std::chrono::milliseconds kLookupHeadStart{20};

#ifdef GAMEBOX_TOOLKIT_MODULE_DIR
constexpr const char* kBuiltToolkitFolder = GAMEBOX_TOOLKIT_MODULE_DIR;
#else
constexpr const char* kBuiltToolkitFolder = nullptr;
#endif

// The site's own folders for the page engine, named by the site key as the lookup names the
// site. The engine named them after the program's file (GTK's program name) before.
gamebox::platform::linux_::PageEngineFolders SiteFolders(gamebox::platform::ProcessInfo& process, const char* argv0) {
  const std::string site_key = gamebox::portal::SiteKeyFromExeName(
      gamebox::portal::ExeNameFromPath(process.ExecutablePath(), process.PathSeparator()));
  const std::string_view invoked = argv0 != nullptr ? argv0 : "";
  return gamebox::platform::linux_::SitePageEngineFolders(site_key, invoked.substr(invoked.find_last_of('/') + 1));
}

}  // namespace

int main(int argc, char** argv) {
  // Without a GPU (the common case under a virtual display) WebKit's DMA-BUF renderer
  // costs seconds and whole cores; a user's own setting wins.
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", /*overwrite=*/0);
  {
    // The services first: loading the settings takes the signing key out of the
    // environment before the toolkit or the page engine can hand it on to a child.
    auto services = gamebox::platform::linux_::CreateServices();
    // The site claimed and its lookup sent before the toolkit is loaded: its round trip
    // runs while the toolkit's libraries load and GTK and the lobby are made. A second
    // start ends here.
    gamebox::lobby::StartAhead ahead(*services.process, *services.instance, *services.http, services.settings);
    if (!ahead.claimed()) return 0;
    gamebox::platform::linux_::WaitForRequestsUnderWay(kLookupHeadStart);
    // Without the toolkit (or a display): ends at once, not when the lookup on its way is answered.
    const gamebox::lobby::ToolkitModule* toolkit =
        gamebox::lobby::LoadToolkitModule(gamebox::platform::linux_::ModuleFolders(/*beside=*/"", kBuiltToolkitFolder));
    if (toolkit == nullptr) std::_Exit(1);
    services.shell = toolkit->create_shell();
    gamebox::platform::Services view = services.View();
    // GTK, then the page process, then the GL probe on a thread while the lobby is made.
    auto backend = toolkit->create_backend(&argc, &argv, SiteFolders(*services.process, argv[0]),
                                           services.settings.game_webgl, toolkit->start_gl_renderer_probe);
    if (!backend) std::_Exit(1);
    gamebox::ui::Windows windows(*backend, *services.shell);
    return gamebox::lobby::Launcher(windows, view).StartProgram(std::move(ahead));
  }
}
