// The Linux program: GTK 3 + WebKitGTK windows over the Linux platform services.
#include <cstdlib>

#include "lobby/lobby_window.h"
#include "platform/linux/gl_renderer_linux.h"
#include "platform/linux/linux_services.h"
#include "ui/backends/gtk/gtk_backend.h"
#include "ui/backends/gtk/gtk_webgl.h"

int main(int argc, char** argv) {
  using namespace gamebox;
  // Without a GPU (the common case under a virtual display) WebKit's DMA-BUF renderer
  // costs seconds and whole cores; a user's own setting wins.
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", /*overwrite=*/0);
  auto gl_renderer = platform::StartLinuxGlRendererProbe();  // on a thread, while GTK starts

  std::unique_ptr<ui::WindowBackend> backend = ui::gtk::CreateGtkBackend(&argc, &argv);
  if (!backend) return 1;

  auto process = platform::CreateLinuxProcessInfo();
  auto http = platform::CreateLinuxHttpClient();
  auto clock = platform::CreateLinuxClock();
  auto disk = platform::CreateLinuxDiskIdentity();
  auto shell = platform::CreateLinuxShell();
  auto mixer = platform::CreateLinuxMixer();
  platform::Services services{*process, *http, *clock, *disk, *shell, *mixer,
                              platform::CreateLinuxSettingsSource()->Load()};
  ui::gtk::SetWebGLChoice(services.settings.game_webgl, *gl_renderer);

  ui::Windows windows(*backend, *shell);
  lobby::Launcher launcher(windows, services);
  launcher.StartProgram();
  return 0;
}
