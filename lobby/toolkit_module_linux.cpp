// The toolkit module's entry point and its build id: the program finds them by name once
// it has loaded the module.
#include "lobby/toolkit_module_linux.h"

#include "platform/linux/gl_renderer_linux.h"
#include "platform/linux/linux_services.h"
#include "ui/backends/gtk/gtk_backend.h"

extern "C" __attribute__((visibility("default"))) const char gamebox_toolkit_build_id[] = GAMEBOX_BUILD_ID;

extern "C" __attribute__((visibility("default"))) const gamebox::lobby::ToolkitModule* gamebox_toolkit_module() {
  static const gamebox::lobby::ToolkitModule module{
      .create_backend = &gamebox::ui::gtk::CreateBackend,
      .start_gl_renderer_probe = &gamebox::platform::linux_::StartGlRendererProbe,
      .create_shell = &gamebox::platform::linux_::CreateShell,
  };
  return &module;
}
