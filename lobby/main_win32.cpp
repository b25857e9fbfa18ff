// The Windows program: the Win32 window backend and services under the portable core.
#include <windows.h>

#include <ole2.h>

#include <utility>

#include "platform/win32/undef_windows_macros.h"

#include "lobby/launcher.h"
#include "platform/win32/win32_services.h"
#include "ui/backends/win32/win32_backend.h"
#include "ui/windows/window_rules.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // The browser control, shell links and the picture decoder need a single-threaded apartment.
  OleInitialize(nullptr);
  int exit_code = 0;
  {
    // The services first: loading the settings takes the signing key out of the
    // environment before the browser control can hand it on to a child.
    auto services = gamebox::platform::win32::CreateServices();
    gamebox::platform::Services view = services.View();
    // The site claimed and its lookup sent (WinINet, on a worker thread) before the
    // windows are made; a second start ends here.
    gamebox::lobby::StartAhead ahead(view);
    if (ahead.claimed()) {
      auto backend = gamebox::ui::win32::CreateBackend(instance);
      gamebox::ui::Windows windows(*backend, *services.shell);
      exit_code = gamebox::lobby::Launcher(windows, view).StartProgram(std::move(ahead));
    }
  }
  OleUninitialize();
  return exit_code;
}
