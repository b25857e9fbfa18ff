// The window's notification-area icons and its pop-up menus.
#include "ui/backends/win32/win32_internal.h"

#include <shellapi.h>

#include <cwchar>
#include <iterator>

#include "platform/diagnostics.h"

namespace gamebox::ui::win32 {

// Keeps the window's notification-area icons and runs its pop-up menus. `tray_icons_` maps an
// icon's id to the HICON made for it: an unknown id adds an icon, a known one modifies it, and
// removal deletes it from the area before destroying the handle. Mouse messages on an icon come
// back to the window as `kTrayCallbackMessage`. A pop-up menu is built from the window's template
// for one call, and the choice is reported as an index.
void Win32Window::SetTrayIcon(int id, std::span<const std::uint8_t> ico_file, const std::string& tip) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = hwnd_;
  data.uID = static_cast<UINT>(id);
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kTrayCallbackMessage;
  // The notification area draws at the system's dpi, its icons at the small-icon size there.
  data.hIcon = IconFromFile(ico_file, backend_.dpi().Metric(SM_CXSMICON, backend_.dpi().ForSystem()));
  const std::wstring wide_tip = platform::GbkToWide(tip);
  // The copy stops one short of the array and `data` began as zeros, so a tip that is cut still
  // ends in a terminator.
  wcsncpy(data.szTip, wide_tip.c_str(), std::size(data.szTip) - 1);
  auto it = tray_icons_.find(id);
  if (it == tray_icons_.end()) {
    if (!Shell_NotifyIconW(NIM_ADD, &data)) platform::Diagnose("the tray icon could not be added; going on without it");
    tray_icons_[id] = data.hIcon;
  } else {
    Shell_NotifyIconW(NIM_MODIFY, &data);
    if (it->second) DestroyIcon(it->second);
    it->second = data.hIcon;
  }
}

void Win32Window::RemoveTrayIcon(int id) {
  auto it = tray_icons_.find(id);
  if (it == tray_icons_.end()) return;
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = hwnd_;
  data.uID = static_cast<UINT>(id);
  Shell_NotifyIconW(NIM_DELETE, &data);
  if (it->second) DestroyIcon(it->second);
  tray_icons_.erase(it);
}

void Win32Window::TrackPopupMenu(std::string_view menu, Point at) {
  const MenuTemplate* found = nullptr;
  for (const auto& m : tmpl_.menus) {
    if (m.name == menu) found = &m;
  }
  if (!found) return;
  HMENU popup = CreatePopupMenu();
  for (std::size_t i = 0; i < found->items_utf8.size(); ++i) {
    // Ids start at 1 because TrackPopupMenu returns 0 when nothing is chosen: the third item has
    // index 2 and id 3, and is reported as 2.
    AppendMenuW(popup, MF_STRING, i + 1, Utf8ToWide(found->items_utf8[i]).c_str());
  }
  const std::string name = found->name;
  const int chosen = static_cast<int>(::TrackPopupMenu(
      popup, TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD | TPM_NONOTIFY,
      ToPhysical(at.x, backend_.dpi().ForSystem()), ToPhysical(at.y, backend_.dpi().ForSystem()), 0, hwnd_, nullptr));
  DestroyMenu(popup);
  if (chosen > 0) events_.MenuItemChosen(name, chosen - 1);
}

void Win32Window::RemoveAllTrayIcons() {
  for (auto& [id, icon] : tray_icons_) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = hwnd_;
    data.uID = static_cast<UINT>(id);
    Shell_NotifyIconW(NIM_DELETE, &data);
    if (icon) DestroyIcon(icon);
  }
  tray_icons_.clear();
}

}  // namespace gamebox::ui::win32
