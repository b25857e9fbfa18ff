/*
 * Answers dpi questions with the system's per-monitor functions where user32 exports them, and by
 * scaling system-wide values where it does not. The constructor fills the pointers and the system
 * dpi once; the const methods then only read them, each testing its own pointer for null.
 */
#include "ui/backends/win32/win32_dpi.h"

namespace gamebox::ui::win32 {
namespace {

template <typename Function>
Function Lookup(HMODULE module, const char* name) {
  // The cast through a generic procedure is how a symbol of GetProcAddress is typed.
  return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

}  // namespace

DpiFunctions::DpiFunctions() {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  for_window_ = Lookup<ForWindowFunction>(user32, "GetDpiForWindow");
  adjust_for_dpi_ = Lookup<AdjustFunction>(user32, "AdjustWindowRectExForDpi");
  metric_for_dpi_ = Lookup<MetricFunction>(user32, "GetSystemMetricsForDpi");
  using ForSystemFunction = UINT(WINAPI*)();
  // The screen's device context is asked only if the function is absent; a result of zero or less
  // becomes kStandardDpi.
  if (auto for_system = Lookup<ForSystemFunction>(user32, "GetDpiForSystem")) {
    system_dpi_ = static_cast<int>(for_system());
  } else if (HDC screen = GetDC(nullptr)) {
    system_dpi_ = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
  }
  if (system_dpi_ <= 0) system_dpi_ = kStandardDpi;
}

// A null window, or a failed query returning 0, gets the system's dpi.
int DpiFunctions::ForWindow(HWND window) const {
  const int dpi = for_window_ && window ? static_cast<int>(for_window_(window)) : 0;
  return dpi > 0 ? dpi : system_dpi_;
}

FrameInsets DpiFunctions::Frame(DWORD style, DWORD ex_style, int dpi) const {
  RECT r{0, 0, 0, 0};
  if (adjust_for_dpi_) {
    if (!adjust_for_dpi_(&r, style, FALSE, ex_style, static_cast<UINT>(dpi))) return {};
    // The empty rectangle grows outwards: -8, -31, 8, 8 becomes insets of 8, 31, 8 and 8.
    return {-r.left, -r.top, r.right, r.bottom};
  }
  // Only the system's dpi has metrics here: another dpi's frame is that one's scaled.
  if (!AdjustWindowRectEx(&r, style, FALSE, ex_style)) return {};
  auto at = [&](LONG length) { return ToPhysical(ToLogical(static_cast<int>(length), system_dpi_), dpi); };
  return {at(-r.left), at(-r.top), at(r.right), at(r.bottom)};
}

int DpiFunctions::Metric(int index, int dpi) const {
  if (metric_for_dpi_) return metric_for_dpi_(index, static_cast<UINT>(dpi));
  return ToPhysical(ToLogical(GetSystemMetrics(index), system_dpi_), dpi);
}

}  // namespace gamebox::ui::win32
