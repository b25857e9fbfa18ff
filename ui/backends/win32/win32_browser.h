// The system's web browser control hosted in a child window, without a class
// library: a minimal client site with in-place activation and the browser's event
// interface, translated to the core's browser events.
#pragma once

#include <windows.h>

#include <exdisp.h>
#include <ocidl.h>
#include <oleidl.h>

#include <memory>
#include <string>

#include "platform/win32/com_ptr.h"

#include "platform/win32/undef_windows_macros.h"

#include "ui/windows/backend.h"

namespace gamebox::ui::win32 {

class WebBrowserHost final : public BrowserView {
 public:
  // Hosts a browser filling `container` (a child window of its own); null when the
  // control cannot be created. Both backends' browser hosts take this contract: the
  // control's events go to the window's `events` under the control's name `control`.
  static std::unique_ptr<WebBrowserHost> Create(HWND container, WindowEvents& events, std::string control);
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
  WebBrowserHost(HWND container, WindowEvents& events, std::string control);
  bool Start();

  HWND container_;
  WindowEvents& events_;
  const std::string control_;
  // The site is released last; the browser may hold references of its own a while longer.
  platform::win32::ComPtr<Site> site_;
  platform::win32::ComPtr<IOleObject> ole_;
  platform::win32::ComPtr<IWebBrowser2> browser_;
  platform::win32::ComPtr<IOleInPlaceActiveObject> active_;
  platform::win32::ComPtr<IConnectionPoint> events_point_;
  DWORD events_cookie_ = 0;
  std::string status_text_;
  std::string title_;
};

// Lets the browser control of this program render in the engine's current standards
// mode instead of its old compatibility mode (a per-user registry value named after
// the executable's file name).
void UseCurrentBrowserStandards();

}  // namespace gamebox::ui::win32
