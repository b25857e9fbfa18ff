/*
 * Carries out the shell and file work: folders, copies, files, the desktop shortcut and opening a
 * web address. Paths come in as GBK and are converted to wide text at each call. The file steps
 * return nothing and report failures as diagnostics, while opening an address tells the caller
 * whether it worked. An address goes first to the system's own handler, and only if that fails to
 * the command registered for ".htm" files.
 */
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <string_view>
#include <vector>

#include "platform/win32/undef_windows_macros.h"

#include "platform/codepage.h"
#include "platform/diagnostics.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/win32_services.h"

namespace gamebox::platform::win32 {
namespace {

// Asks first for the size and then for the text of a key's default value. Any failure gives empty
// text, which OpenWebAddress takes as the end of its fallback.
std::wstring RegistryDefault(const std::wstring& key) {
  DWORD bytes = 0;
  const DWORD types = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ;
  if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, types, nullptr, nullptr, &bytes) != ERROR_SUCCESS ||
      bytes < sizeof(wchar_t)) {
    return {};
  }
  std::vector<wchar_t> value(bytes / sizeof(wchar_t) + 1);
  bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, types, nullptr, value.data(), &bytes) != ERROR_SUCCESS) {
    return {};
  }
  // Built from a pointer, the text ends at the first null, so spare elements of the buffer stay
  // out of it.
  return std::wstring(value.data());
}

// Starts a command line directly, never through a command interpreter.
bool StartProgram(std::wstring command_line) {
  // CreateProcessW may write into the command line, so it gets this function's own copy. With no
  // program name given, the program is the first token of that line.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOW;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return false;
  }
  // Closing the handles does not end the new program; nothing here waits for it.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

// The first-run offer's steps each go on whatever became of the one before.
void ReportFailedStep(std::string_view step, const std::string& gbk_path) {
  // Read first, before another call can replace the thread's last error.
  const DWORD error = GetLastError();
  Diagnose("could not ", step, " ", gbk_path, " (error ", static_cast<unsigned long>(error),
           "); the other steps go on");
}

// Replaces whatever the file held; empty content leaves an empty file. The parent folder must
// exist already.
void WriteBytes(const std::string& path, std::string_view step, const std::string& content) {
  HANDLE file =
      CreateFileW(GbkToWide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ReportFailedStep(step, path);
  std::size_t written_total = 0;
  while (written_total < content.size()) {
    DWORD written = 0;
    const DWORD piece = static_cast<DWORD>(content.size() - written_total);
    // A write that succeeds with no bytes counts as a failure, or the loop could run forever.
    if (!::WriteFile(file, content.data() + written_total, piece, &written, nullptr) || written == 0) {
      ReportFailedStep(step, path);
      break;
    }
    written_total += written;
  }
  CloseHandle(file);
}

class Win32Shell final : public Shell {
 public:
  std::string SpecialFolderPath(SpecialFolder folder) override {
    wchar_t path[MAX_PATH] = {};
    const int id = folder == SpecialFolder::AppData ? CSIDL_APPDATA : CSIDL_DESKTOPDIRECTORY;
    // A failed lookup must stay empty: with the separator added it would look like the root of a
    // drive.
    if (!SHGetSpecialFolderPathW(nullptr, path, id, FALSE) || path[0] == L'\0') return {};
    return WideToGbk(path) + "\\";
  }

  void CreateDirectory(const std::string& path) override {
    // A folder that is already there counts as done. Only the last part of the path is created, so
    // its parent must exist.
    if (!CreateDirectoryW(GbkToWide(path).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      ReportFailedStep("create the folder", path);
    }
  }

  void CopyFile(const std::string& from, const std::string& to) override {
    // FALSE lets the copy replace an existing file.
    if (!CopyFileW(GbkToWide(from).c_str(), GbkToWide(to).c_str(), FALSE)) ReportFailedStep("copy the program to", to);
  }

  // The shortcut shows the program's own icon: no icon of a theme is named.
  void CreateShortcut(const std::string& path, const std::string& target, const std::string& description,
                      const std::string& /*icon_name*/) override {
    ComPtr<IShellLinkW> link;
    // The calling thread must have initialized COM, or no link object can be created.
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.PutVoid()))) {
      return ReportFailedStep("create the shortcut", path);
    }
    link->SetPath(GbkToWide(target).c_str());
    link->SetShowCmd(SW_SHOW);
    link->SetDescription(GbkToWide(description).c_str());
    // Until now the link exists only in memory; saving through this second interface writes the
    // file.
    ComPtr<IPersistFile> file;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, file.PutVoid()))) {
      if (FAILED(file->Save(GbkToWide(path).c_str(), TRUE))) ReportFailedStep("save the shortcut", path);
    }
  }

  // The desktop shortcut is the program's only entry point on Windows.
  void AddToApplicationsMenu(const MenuEntry& /*entry*/) override {}

  void WriteFile(const std::string& path, const std::string& content) override { WriteBytes(path, "write", content); }

  // The file takes the permissions its folder hands down: under the user's application
  // data, the user's own (and the system's), none for other users.
  void WriteSettingsFile(const std::string& path, const std::string& content) override {
    WriteBytes(path, "write the settings file", content);
  }

  bool OpenWebAddress(const std::string& address) override {
    if (address.empty()) return false;
    const std::wstring wide = GbkToWide(address);
    const auto result =
        reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOW));
    // ShellExecuteW reports success as a value above 32; anything lower is an error code.
    if (result > 32) return true;
    const std::wstring program_id = RegistryDefault(L".htm");
    if (program_id.empty()) return false;
    // The default value of ".htm" names a program id, and that id's open command is the line to
    // run: an id "b" leads to "b\shell\open\command".
    const std::wstring registered = RegistryDefault(program_id + L"\\shell\\open\\command");
    if (registered.empty()) return false;
    const auto command_line = BrowserCommandLine(registered, wide);
    return command_line && StartProgram(*command_line);
  }
};

}  // namespace

std::optional<std::wstring> BrowserCommandLine(std::wstring_view registered, std::wstring_view address) {
  // Quoted as one argument, an address cannot add arguments; a quote inside would end it.
  if (address.find(L'"') != std::wstring_view::npos) return std::nullopt;
  std::wstring_view head = registered;
  // The quoted form is looked for first, because cutting at the bare "%1" inside it would leave
  // its opening quote behind. For b.exe "%1" -x the head is b.exe with its trailing space, and -x
  // is dropped. The space added below then makes two before the quoted address, which does not
  // change how the arguments are split.
  if (const auto quoted = registered.find(L"\"%1\""); quoted != std::wstring_view::npos) {
    head = registered.substr(0, quoted);
  } else if (const auto bare = registered.find(L"%1"); bare != std::wstring_view::npos) {
    head = registered.substr(0, bare);
  }
  std::wstring line(head);
  line += L" \"";
  line += address;
  line += L'"';
  return line;
}

std::unique_ptr<Shell> CreateShell() { return std::make_unique<Win32Shell>(); }

}  // namespace gamebox::platform::win32
