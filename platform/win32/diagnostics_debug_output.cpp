// Windows: each line goes to the debugger output, and to standard error as well when
// the program has a console or a valid standard error (started from a terminal).
#include <windows.h>

#include <string>

#include "platform/win32/undef_windows_macros.h"

#include "platform/codepage.h"
#include "platform/diagnostics.h"

namespace gamebox::platform {

void WriteDiagnosticLine(std::string_view line) {
  const std::wstring wide = GbkToWide(line) + L"\n";
  OutputDebugStringW(wide.c_str());
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error != nullptr && error != INVALID_HANDLE_VALUE) {
    // UTF-8 bytes: a pipe or file keeps them as they are.
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    if (length <= 0) return;
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length, nullptr, nullptr);
    DWORD written = 0;
    WriteFile(error, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
  } else if (GetConsoleWindow() != nullptr) {
    // A console without a standard error handle of ours: write to the console itself.
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    CloseHandle(console);
  }
}

}  // namespace gamebox::platform
