// The Linux program: the GTK 3 + WebKitGTK window backend and services under the portable core.
#include <cstdlib>
#include <utility>

#include "lobby/lobby_window.h"
#include "platform/linux/gl_renderer_linux.h"
#include "platform/linux/library_order_linux.h"
#include "platform/linux/linux_services.h"
#include "ui/backends/gtk/gtk_backend.h"
#include "ui/backends/gtk/gtk_browser.h"
#include "ui/windows/windows.h"
#include "ui/backends/gtk/gtk_webgl.h"

int main(int argc, char** argv) {
  // Without a GPU (the common case under a virtual display) WebKit's DMA-BUF renderer
  // costs seconds and whole cores; a user's own setting wins.
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", /*overwrite=*/0);
#ifdef GAMEBOX_PAGE_ENGINE_FIRST_LIBRARIES
  // The page engine's processes bind the same libraries as this program before their
  // own main: the same ones first (the build found them), before any thread runs.
  gamebox::platform::linux_::PutLibrariesFirstForPageEngine(GAMEBOX_PAGE_ENGINE_FIRST_LIBRARIES);
#endif
  {
    // The services first: loading the settings takes the signing key out of the
    // environment before the toolkit or the page engine can hand it on to a child.
    auto services = gamebox::platform::linux_::CreateServices();
    gamebox::platform::Services view = services.View();
    // The site claimed and its lookup sent before the toolkit starts: its round trip
    // runs while GTK and the lobby are made. A second start ends here.
    gamebox::lobby::StartAhead ahead(view);
    if (!ahead.claimed()) return 0;
    auto backend = gamebox::ui::gtk::CreateBackend(&argc, &argv);
    // Without a display: ends at once, not when the lookup on its way is answered.
    if (!backend) std::_Exit(1);
    gamebox::ui::gtk::StartPageEngine();
    // On a thread, while the lobby is made; started after the page process, whose launch
    // it slowed by tens of milliseconds when it loaded the GL driver alongside.
    auto gl_renderer = gamebox::platform::linux_::StartGlRendererProbe();
    gamebox::ui::gtk::SetWebGLChoice(services.settings.game_webgl, *gl_renderer);
    gamebox::ui::Windows windows(*backend, *services.shell);
    return gamebox::lobby::Launcher(windows, view).StartProgram(std::move(ahead));
  }
}
