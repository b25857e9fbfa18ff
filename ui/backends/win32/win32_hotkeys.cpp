// System-wide hotkeys, delivered to the window that registered them as WM_HOTKEY.
#include "ui/backends/win32/win32_internal.h"

namespace gamebox::ui::win32 {

bool Win32Window::RegisterHotkey(int id, int modifiers, int virtual_key) {
  const UINT mods = (modifiers & kModifierControl) ? MOD_CONTROL : 0;
  if (!RegisterHotKey(hwnd_, id, mods, static_cast<UINT>(virtual_key))) return false;
  hotkeys_.insert(id);
  return true;
}

void Win32Window::UnregisterHotkey(int id) {
  UnregisterHotKey(hwnd_, id);
  hotkeys_.erase(id);
}

void Win32Window::UnregisterAllHotkeys() {
  for (int id : hotkeys_) UnregisterHotKey(hwnd_, id);
  hotkeys_.clear();
}

}  // namespace gamebox::ui::win32
