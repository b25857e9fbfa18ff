// The system's web browser control hosted in a child window, without a class
// library: a minimal client site with in-place activation and the browser's event
// interface, translated to the core's browser events.
#pragma once

#include <windows.h>
#include <exdisp.h>
#include <ocidl.h>
#include <oleidl.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/win32/undef_windows_macros.h"
#include "ui/windows/backend.h"

namespace gamebox::ui::win32 {

struct BrowserCallbacks {
  std::function<bool(const std::string& target)> navigating;  // false cancels
  std::function<void(const std::string& title)> title_changed;
  std::function<bool()> new_window;  // false: none opens
};

class WebBrowserHost final : public BrowserView {
 public:
  // Hosts a browser filling `container` (a child window of its own); null when the
  // control cannot be created.
  static std::unique_ptr<WebBrowserHost> Create(HWND container, BrowserCallbacks callbacks);
  ~WebBrowserHost() override;
  WebBrowserHost(const WebBrowserHost&) = delete;
  WebBrowserHost& operator=(const WebBrowserHost&) = delete;

  // The container changed size: the page area follows.
  void FitToContainer();
  // Offers a keyboard message of the browser's windows to the control first; true
  // when the control used it.
  bool TranslateAccelerator(MSG& message);
  HWND container() const { return container_; }

  void Navigate(const std::string& address) override;
  std::string CurrentAddress() override;
  std::string StatusText() override;
  std::string Title() override;
  void SetSilent(bool silent) override;
  void SetInputDisabled(bool disabled) override;
  void SetOffline(bool offline) override;

  class Site;

 private:
  friend class Site;
  WebBrowserHost(HWND container, BrowserCallbacks callbacks);
  bool Start();

  HWND container_;
  BrowserCallbacks callbacks_;
  Site* site_ = nullptr;
  IOleObject* ole_ = nullptr;
  IWebBrowser2* browser_ = nullptr;
  IOleInPlaceActiveObject* active_ = nullptr;
  IConnectionPoint* events_point_ = nullptr;
  DWORD events_cookie_ = 0;
  std::string status_text_;
  std::string title_;
};

// Lets the browser control of this program render in the engine's current standards
// mode instead of its old compatibility mode (a per-user registry value named after
// the executable's file name).
void UseCurrentBrowserStandards();

}  // namespace gamebox::ui::win32
