/*
 * Gives the program's own path as GBK text, the path separator and the local time, each taken
 * afresh from Windows at every call.
 */
#include <windows.h>

#include <vector>

#include "platform/win32/undef_windows_macros.h"

#include "platform/codepage.h"
#include "platform/win32/win32_services.h"

namespace gamebox::platform::win32 {
namespace {

class Win32Process final : public ProcessInfo {
 public:
  std::string ExecutablePath() override {
    // Long paths: grow the buffer until the name fits.
    std::vector<wchar_t> buffer(MAX_PATH);
    // A name that does not fit is cut and the returned length equals the buffer's size, so only a
    // smaller length is a whole name. The buffer doubles from 260 to 520 and on to 33280, which
    // passes 32768 and makes that try the last.
    for (;;) {
      const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
      if (length == 0) return {};
      if (length < buffer.size()) return WideToGbk(std::wstring_view(buffer.data(), length));
      if (buffer.size() >= 32768) return {};
      buffer.resize(buffer.size() * 2);
    }
  }
  char PathSeparator() const override { return '\\'; }
};

class Win32Clock final : public Clock {
 public:
  LocalDateTime Now() override {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    return LocalDateTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
  }
};

}  // namespace

std::unique_ptr<ProcessInfo> CreateProcessInfo() { return std::make_unique<Win32Process>(); }
std::unique_ptr<Clock> CreateClock() { return std::make_unique<Win32Clock>(); }

}  // namespace gamebox::platform::win32
