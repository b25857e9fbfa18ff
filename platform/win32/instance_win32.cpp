// One program per site and user: a named mutex in the session's namespace, and a
// message-only window of the same name that a later start finds and posts its request
// to. The system closes the mutex when the holder ends, however it ends.
#include <windows.h>

#include <string>
#include <utility>

#include "platform/diagnostics.h"

#include "platform/win32/undef_windows_macros.h"

#include "platform/win32/win32_services.h"

namespace gamebox::platform::win32 {
namespace {

constexpr wchar_t kRequestWindowClass[] = L"gamebox-instance";
constexpr UINT kShowRequest = WM_APP + 1;
// How long a later start looks for the holder's window: the holder makes the mutex a
// moment before its window.
constexpr int kFindAttempts = 40;
constexpr DWORD kFindRetryMilliseconds = 50;

struct NoClaim final : InstanceClaim {};

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

class Win32Claim final : public InstanceClaim {
 public:
  Win32Claim(HANDLE mutex, std::function<void()> show_requested)
      : mutex_(mutex), show_requested_(std::move(show_requested)) {}
  Win32Claim(const Win32Claim&) = delete;
  Win32Claim& operator=(const Win32Claim&) = delete;
  ~Win32Claim() override {
    if (window_ != nullptr) DestroyWindow(window_);
    CloseHandle(mutex_);
  }

  // The window of the calling thread (the user-interface thread) that later starts post to.
  bool MakeRequestWindow(const std::wstring& name) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = &Win32Claim::WindowProc;
    window_class.hInstance = instance;
    window_class.lpszClassName = kRequestWindowClass;
    RegisterClassW(&window_class);  // fails harmlessly when registered already
    window_ =
        CreateWindowExW(0, kRequestWindowClass, name.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (window_ == nullptr) return false;
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return true;
  }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kShowRequest) {
      auto* self = reinterpret_cast<Win32Claim*>(GetWindowLongPtrW(window, GWLP_USERDATA));
      if (self != nullptr && self->show_requested_) self->show_requested_();
      return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
  }

  HANDLE mutex_;
  std::function<void()> show_requested_;
  HWND window_ = nullptr;
};

// Finds the holder's request window and posts the request; lets the holder take the
// foreground, which this start has and the holder has not.
bool SignalHolder(const std::wstring& name) {
  for (int attempt = 0; attempt < kFindAttempts; ++attempt) {
    HWND holder = FindWindowExW(HWND_MESSAGE, nullptr, kRequestWindowClass, name.c_str());
    if (holder != nullptr) {
      DWORD process_id = 0;
      GetWindowThreadProcessId(holder, &process_id);
      if (process_id != 0) AllowSetForegroundWindow(process_id);
      return PostMessageW(holder, kShowRequest, 0, 0) != 0;
    }
    Sleep(kFindRetryMilliseconds);
  }
  return false;
}

class Win32SingleInstance final : public SingleInstance {
 public:
  std::unique_ptr<InstanceClaim> ClaimOrSignal(std::string_view site_key,
                                               std::function<void()> show_requested) override {
    const std::wstring name = Wide(InstanceName(site_key));
    HANDLE mutex = CreateMutexW(nullptr, FALSE, (L"Local\\" + name).c_str());
    if (mutex == nullptr) {
      Diagnose("the one-program-per-site mutex cannot be made (error ", static_cast<unsigned>(GetLastError()),
               "); running without it");
      return std::make_unique<NoClaim>();
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
      CloseHandle(mutex);
      if (!SignalHolder(name)) Diagnose("the running program for this site did not answer; ending all the same");
      return nullptr;
    }
    auto claim = std::make_unique<Win32Claim>(mutex, std::move(show_requested));
    if (!claim->MakeRequestWindow(name)) {
      Diagnose("the one-program-per-site window cannot be made; later starts will wait and end");
    }
    return claim;
  }
};

}  // namespace

std::unique_ptr<SingleInstance> CreateSingleInstance() { return std::make_unique<Win32SingleInstance>(); }

}  // namespace gamebox::platform::win32
