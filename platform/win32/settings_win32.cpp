/*
 * Collects the settings from three places in falling priority: the environment, the settings file
 * beside the program, and the one in the user's application data. A value already filled is not
 * replaced, so the order of the steps in Load is the priority. Load also removes the signing key
 * from the environment, so a later Load in the same process can find the key only in the files.
 */
#include <windows.h>

#include <shlobj.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/win32/undef_windows_macros.h"

#include "platform/codepage.h"
#include "platform/win32/win32_services.h"

namespace gamebox::platform::win32 {
namespace {

constexpr const wchar_t* kFileName = L"gamebox.ini";

// An unset, empty or too long variable gives empty text, which lets a file supply the value. When
// the buffer is too small the call returns the size it needs: 4095 characters fit, while 4096 make
// it return 4097.
std::wstring Environment(const wchar_t* name) {
  wchar_t buffer[4096];
  const DWORD length = GetEnvironmentVariableW(name, buffer, static_cast<DWORD>(std::size(buffer)));
  if (length == 0 || length >= std::size(buffer)) return {};
  return std::wstring(buffer, length);
}

// A file that is missing or cannot be opened reads as empty text. The bound is checked before each
// read, so the text can pass 64 KiB by less than one buffer.
std::string ReadWholeFile(const std::wstring& path) {
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  // A settings file is a few lines; a bound keeps a wrong file from costing memory.
  while (text.size() < 64 * 1024 && ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    text.append(buffer, got);
  }
  CloseHandle(file);
  return text;
}

std::wstring ExecutableFolder() {
  wchar_t path[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
  if (length == 0 || length >= std::size(path)) return {};
  std::wstring folder(path, length);
  const auto cut = folder.find_last_of(L"\\/");
  // Keeps the last separator so that a file name can be appended directly: "C:\G\b.exe" gives
  // "C:\G\".
  return cut == std::wstring::npos ? std::wstring() : folder.substr(0, cut + 1);
}

std::wstring UserConfigurationFolder() {
  wchar_t path[MAX_PATH];
  // FALSE asks only for the path and does not create the folder.
  if (!SHGetSpecialFolderPathW(nullptr, path, CSIDL_APPDATA, FALSE)) return {};
  return std::wstring(path) + L"\\gamebox\\";
}

// Fills the values still empty from one file.
void TakeFromFile(const std::wstring& path, Settings& settings) {
  if (path.empty()) return;
  const auto values = ParseSettingsText(ReadWholeFile(path));
  auto take = [&](const char* key, std::string& into) {
    if (!into.empty()) return;
    if (auto it = values.find(key); it != values.end()) into = it->second;
  };
  take("SiteLookupHost", settings.site_lookup_host);
  take("SigningKey", settings.signing_key);
  take("GameWebGL", settings.game_webgl);
}

class Win32Settings final : public SettingsSource {
 public:
  Settings Load() override {
    Settings settings;
    settings.site_lookup_host = WideToGbk(Environment(L"GAMEBOX_SITE_LOOKUP_HOST"));
    settings.signing_key = WideToGbk(Environment(L"GAMEBOX_SIGNING_KEY"));
    settings.game_webgl = WideToGbk(Environment(L"GAMEBOX_GAME_WEBGL"));
    // The key is read once; no child (the default browser, the ".htm" fallback) may
    // inherit it. The C runtime keeps copies of its own, wide and narrow.
    SetEnvironmentVariableW(L"GAMEBOX_SIGNING_KEY", nullptr);
    // Nothing after the equals sign removes the variable. These removals must come after the key
    // has been read above.
    _wputenv(L"GAMEBOX_SIGNING_KEY=");
    _putenv("GAMEBOX_SIGNING_KEY=");
    if (const auto folder = ExecutableFolder(); !folder.empty()) TakeFromFile(folder + kFileName, settings);
    if (const auto folder = UserConfigurationFolder(); !folder.empty()) {
      TakeFromFile(folder + kFileName, settings);
    }
    return settings;
  }
};

}  // namespace

std::unique_ptr<SettingsSource> CreateSettingsSource() { return std::make_unique<Win32Settings>(); }

}  // namespace gamebox::platform::win32
