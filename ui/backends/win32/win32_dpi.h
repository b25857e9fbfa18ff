// The system's dpi functions, looked up at run time: the per-monitor ones came with
// Windows 10 (1607); before them the program is system-aware (its manifest's fallback)
// and every window has the system's dpi, the frame its metrics at that dpi.
#pragma once

#include <windows.h>

#include "platform/win32/undef_windows_macros.h"

#include "ui/backends/win32/dpi_scaling.h"

namespace gamebox::ui::win32 {

class DpiFunctions {
 public:
  DpiFunctions();

  // The dpi the system lays non-client areas out at for the primary screen.
  int ForSystem() const { return system_dpi_; }
  int ForWindow(HWND window) const;
  // What a frame of these styles adds around the client area at `dpi`.
  FrameInsets Frame(DWORD style, DWORD ex_style, int dpi) const;
  // A system metric (SM_CXSMICON...) at `dpi`.
  int Metric(int index, int dpi) const;

 private:
  using ForWindowFunction = UINT(WINAPI*)(HWND);
  using AdjustFunction = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  using MetricFunction = int(WINAPI*)(int, UINT);

  ForWindowFunction for_window_ = nullptr;
  AdjustFunction adjust_for_dpi_ = nullptr;
  MetricFunction metric_for_dpi_ = nullptr;
  int system_dpi_ = kStandardDpi;
};

}  // namespace gamebox::ui::win32
