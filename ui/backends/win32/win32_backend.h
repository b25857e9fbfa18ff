// The Win32 window backend: top-level windows and child controls built from the
// templates, the system browser control, tray icons, hotkeys and message boxes.
#pragma once

#include <windows.h>

#include "platform/win32/undef_windows_macros.h"

#include <memory>

#include "ui/windows/backend.h"

namespace gamebox::ui::win32 {

std::unique_ptr<WindowBackend> CreateBackend(HINSTANCE instance);

}  // namespace gamebox::ui::win32
