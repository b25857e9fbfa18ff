/*
 * Hosts the system's web browser control inside a container window and turns its COM events into
 * calls on WindowEvents. The host owns the control, while a separate reference-counted site
 * answers the control's questions and receives its events; the two point at each other until the
 * host detaches the site. Creation sets the site, activates the control in place, subscribes to
 * events and fits the size, and destruction undoes this with the detaching first. Text crosses
 * between the control's UTF-16 and the program's GBK at this border. The last function sets the
 * engine's page mode for the whole program.
 */
#include "ui/backends/win32/win32_browser.h"

#include <exdisp.h>
#include <exdispid.h>
#include <mshtmhst.h>
#include <ocidl.h>
#include <oleauto.h>
#include <oleidl.h>

#include "platform/win32/undef_windows_macros.h"

#include "platform/codepage.h"
#include "platform/diagnostics.h"

namespace gamebox::ui::win32 {
namespace {

using platform::win32::ComPtr;

// A BSTR carries its own length, and a null one is a valid empty string, so both are handled
// without looking for a terminator.
std::string FromBstr(BSTR text) { return text ? platform::WideToGbk(std::wstring_view(text, SysStringLen(text))) : ""; }

// A VARIANT argument that may come by reference.
const VARIANT* Deref(const VARIANT& v) {
  if (v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal) return v.pvarVal;
  return &v;
}

// Reads text held directly or by reference; a value of another type gives an empty string.
std::string TextArgument(const VARIANT& v) {
  const VARIANT* value = Deref(v);
  if (value->vt == VT_BSTR) return FromBstr(value->bstrVal);
  if (value->vt == (VT_BYREF | VT_BSTR) && value->pbstrVal) return FromBstr(*value->pbstrVal);
  return {};
}

// Writes through the pointer into the browser's own variable, which it reads after the event
// returns. VARIANT_TRUE is -1, not 1, so a plain bool will not do.
void SetCancel(const VARIANT& v, bool cancel) {
  if (v.vt == (VT_BYREF | VT_BOOL) && v.pboolVal) *v.pboolVal = cancel ? VARIANT_TRUE : VARIANT_FALSE;
}

}  // namespace

// The client site, in-place site and frame, the page's host (its dpi flag, the rest the
// engine's own) and the event sink, as one COM object. Its reference count keeps it alive
// while the browser holds it; its host pointer is cleared when the host goes, so a late
// event does nothing.
class WebBrowserHost::Site final : public IOleClientSite,
                                   public IOleInPlaceSite,
                                   public IOleInPlaceFrame,
                                   public IDocHostUIHandler,
                                   public IDispatch {
 public:
  explicit Site(WebBrowserHost* host) : host_(host) {}
  void Detach() { host_ = nullptr; }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Each interface has its own table pointer within the object, so the cast chooses the address
    // returned. IUnknown must give the same pointer at every query, because COM compares it for
    // identity; IOleWindow is a base of two interfaces here, and one is picked.
    if (iid == IID_IUnknown || iid == IID_IOleClientSite)
      *out = static_cast<IOleClientSite*>(this);
    else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite)
      *out = static_cast<IOleInPlaceSite*>(this);
    else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame)
      *out = static_cast<IOleInPlaceFrame*>(this);
    else if (iid == IID_IDocHostUIHandler)
      *out = static_cast<IDocHostUIHandler*>(this);
    else if (iid == IID_IDispatch || iid == DIID_DWebBrowserEvents2)
      *out = static_cast<IDispatch*>(this);
    else
      return E_NOINTERFACE;
    // The caller owns the returned pointer and releases it.
    AddRef();
    return S_OK;
  }
  // The count is a plain integer, so the references must be taken and released on one thread.
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // IOleClientSite
  STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP GetContainer(IOleContainer** container) override {
    // COM wants output pointers set even on failure, lest the caller release a stray value.
    if (container) *container = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP ShowObject() override { return S_OK; }
  STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow (of the in-place site and the frame)
  STDMETHODIMP GetWindow(HWND* window) override {
    if (!window) return E_POINTER;
    *window = host_ ? host_->container_ : nullptr;
    return *window ? S_OK : E_FAIL;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IOleInPlaceSite
  STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnUIActivate() override { return S_OK; }
  // Tells the control where to sit: over the container's whole client area, which is empty once
  // the host is gone. A null document window means that the frame serves as the document window
  // too.
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position, LPRECT clip,
                                LPOLEINPLACEFRAMEINFO info) override {
    if (frame) {
      *frame = static_cast<IOleInPlaceFrame*>(this);
      // The frame pointer goes out with a reference, which the control releases.
      AddRef();
    }
    if (document) *document = nullptr;
    RECT area{};
    if (host_) GetClientRect(host_->container_, &area);
    if (position) *position = area;
    if (clip) *clip = area;
    if (info) {
      info->fMDIApp = FALSE;
      info->hwndFrame = host_ ? GetAncestor(host_->container_, GA_ROOT) : nullptr;
      // No accelerator table is given: the message loop offers keys to the control itself.
      info->haccel = nullptr;
      info->cAccelEntries = 0;
    }
    return S_OK;
  }
  STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
  STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
  STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
  STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }

  // IOleInPlaceUIWindow / IOleInPlaceFrame: no menus, tool bars or status bar.
  STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
  STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  STDMETHODIMP RemoveMenus(HMENU) override { return E_NOTIMPL; }
  STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }  // the frame's and the page host's
  STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

  // IDocHostUIHandler: pages render at the system's zoom for the screen's dpi (a page
  // laid out for 811 × 604 fills the lobby at 150 % as at 100 %); menus, keys, drops and
  // addresses stay the engine's own.
  STDMETHODIMP ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override { return S_FALSE; }
  STDMETHODIMP GetHostInfo(DOCHOSTUIINFO* info) override {
    if (!info) return E_POINTER;
    info->dwFlags = DOCHOSTUIFLAG_DPI_AWARE;
    info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    return S_OK;
  }
  STDMETHODIMP ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                      IOleInPlaceUIWindow*) override {
    return S_FALSE;
  }
  STDMETHODIMP HideUI() override { return S_OK; }
  STDMETHODIMP UpdateUI() override { return S_OK; }
  STDMETHODIMP OnDocWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnFrameWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
  STDMETHODIMP TranslateAccelerator(LPMSG, const GUID*, DWORD) override { return S_FALSE; }
  STDMETHODIMP GetOptionKeyPath(LPOLESTR* key, DWORD) override {
    if (key) *key = nullptr;
    return S_FALSE;
  }
  STDMETHODIMP GetDropTarget(IDropTarget*, IDropTarget** target) override {
    if (target) *target = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetExternal(IDispatch** external) override {
    if (external) *external = nullptr;
    return S_FALSE;
  }
  STDMETHODIMP TranslateUrl(DWORD, LPWSTR, LPWSTR* translated) override {
    if (translated) *translated = nullptr;
    return S_FALSE;
  }
  STDMETHODIMP FilterDataObject(IDataObject*, IDataObject** filtered) override {
    if (filtered) *filtered = nullptr;
    return S_FALSE;
  }

  // IDispatch: the browser's events.
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  // Receives the browser's events. Arguments come in reverse order, the last one first, and the
  // count is checked before an index is used. Each case needs the host, so events after Detach are
  // ignored.
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    if (!params) return S_OK;
    AddRef();  // a handler may run a nested loop in which the host goes away
    // The handlers get copies: the window, and the host with it, may go while they run.
    const std::string control = host_ ? host_->control_ : std::string();
    const VARIANT* args = params->rgvarg;
    const UINT count = params->cArgs;
    switch (id) {
      case DISPID_BEFORENAVIGATE2:
        // The event has seven arguments: the cancel flag is last, hence args[0], and the address
        // second, hence args[5].
        if (count >= 7 && host_) {
          const std::string target = TextArgument(args[5]);
          const bool go_ahead = host_->events_.BrowserNavigating(control, target);
          // Uses only the event's arguments, not host_, which may be null once the handler has
          // returned.
          SetCancel(args[0], !go_ahead);
        }
        break;
      case DISPID_NEWWINDOW3:
      case DISPID_NEWWINDOW2: {
        // Cancel is the second argument of both events. NEWWINDOW3 has three more after it, so it
        // stands at index 3; in NEWWINDOW2 it is last, at index 0.
        const UINT cancel_at = id == DISPID_NEWWINDOW3 ? 3 : 0;
        if (count > cancel_at && host_) {
          const bool open = host_->events_.BrowserNewWindow(control);
          SetCancel(args[cancel_at], !open);
        }
        break;
      }
      case DISPID_TITLECHANGE:
        if (count >= 1 && host_) {
          // Kept for Title() before the handler is called, so a handler that asks for the title
          // gets the new one.
          host_->title_ = TextArgument(args[0]);
          const std::string title = host_->title_;
          host_->events_.BrowserTitleChanged(control, title);
        }
        break;
      case DISPID_STATUSTEXTCHANGE:
        if (count >= 1 && host_) host_->status_text_ = TextArgument(args[0]);
        break;
      default: break;
    }
    // May delete this object if the browser let go during the handler, so no member is touched
    // after it.
    Release();
    return S_OK;
  }

 private:
  // Private, so that the object can end only through Release.
  ~Site() = default;
  // Starts at one for the reference of the host that creates it.
  ULONG references_ = 1;
  WebBrowserHost* host_;
};

WebBrowserHost::WebBrowserHost(HWND container, WindowEvents& events, std::string control)
    : container_(container), events_(events), control_(std::move(control)), site_(new Site(this)) {}

// Gives back a running browser or null. If Start fails halfway, the host's destructor undoes the
// steps that were done.
std::unique_ptr<WebBrowserHost> WebBrowserHost::Create(HWND container, WindowEvents& events, std::string control) {
  std::unique_ptr<WebBrowserHost> host(new WebBrowserHost(container, events, std::move(control)));
  if (!host->Start()) {
    platform::Diagnose("the system browser control could not be started; its window stays blank");
    return nullptr;
  }
  return host;
}

// The thread must have COM initialised. The order matters: the control needs its site before
// activation, because it asks the site for the parent window and the area.
bool WebBrowserHost::Start() {
  if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, ole_.PutVoid()))) {
    return false;
  }
  ole_->SetClientSite(static_cast<IOleClientSite*>(site_.get()));
  OleSetContainedObject(ole_.get(), TRUE);
  RECT area{};
  GetClientRect(container_, &area);
  if (FAILED(ole_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(site_.get()), 0, container_,
                          &area))) {
    return false;
  }
  if (FAILED(ole_->QueryInterface(IID_IWebBrowser2, browser_.PutVoid()))) return false;
  // Optional: without this interface TranslateAccelerator returns false and keys take the normal
  // path.
  browser_->QueryInterface(IID_IOleInPlaceActiveObject, active_.PutVoid());
  ComPtr<IConnectionPointContainer> points;
  if (SUCCEEDED(browser_->QueryInterface(IID_IConnectionPointContainer, points.PutVoid())) &&
      SUCCEEDED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, events_point_.Put()))) {
    // Zero marks the absence of a subscription and is tested in the destructor. The browser still
    // shows pages then, but no events reach the program.
    if (FAILED(events_point_->Advise(static_cast<IDispatch*>(site_.get()), &events_cookie_))) events_cookie_ = 0;
  }
  FitToContainer();
  return true;
}

WebBrowserHost::~WebBrowserHost() {
  // Comes first because the calls below can still make the control call its site, which must no
  // longer reach a host that is being destroyed.
  site_->Detach();
  if (events_point_ && events_cookie_) events_point_->Unadvise(events_cookie_);
  events_point_.Reset();
  active_.Reset();
  if (browser_) browser_->Stop();
  browser_.Reset();
  if (ole_) {
    ComPtr<IOleInPlaceObject> in_place;
    // The control is deactivated in place before it is closed, while its site and container still
    // exist.
    if (SUCCEEDED(ole_->QueryInterface(IID_IOleInPlaceObject, in_place.PutVoid()))) in_place->InPlaceDeactivate();
    ole_->Close(OLECLOSE_NOSAVE);
    // Makes the control drop its reference to the site; the two would otherwise hold on to each
    // other.
    ole_->SetClientSite(nullptr);
    ole_.Reset();
  }
}

// Must be called after the container changes size, since nothing here watches it. The same
// rectangle serves as position and clip, so the page is not cut off.
void WebBrowserHost::FitToContainer() {
  if (!ole_) return;
  RECT area{};
  GetClientRect(container_, &area);
  ComPtr<IOleInPlaceObject> in_place;
  if (SUCCEEDED(ole_->QueryInterface(IID_IOleInPlaceObject, in_place.PutVoid()))) {
    in_place->SetObjectRects(&area, &area);
  }
}

// True means that the control used the key, and the message loop must then not dispatch it again.
bool WebBrowserHost::TranslateAccelerator(MSG& message) {
  return active_ && active_->TranslateAccelerator(&message) == S_OK;
}

// Starts loading and returns without waiting for the page; before the browser exists it does
// nothing.
void WebBrowserHost::Navigate(const std::string& address) {
  if (!browser_) return;
  VARIANT url;
  VariantInit(&url);
  url.vt = VT_BSTR;
  url.bstrVal = SysAllocString(platform::GbkToWide(address).c_str());
  // An empty variant stands for each optional argument left out: flags, target frame, post data
  // and headers.
  VARIANT empty;
  VariantInit(&empty);
  browser_->Navigate2(&url, &empty, &empty, &empty, &empty);
  // Frees the string allocated above, which this function still owns after the call.
  VariantClear(&url);
}

std::string WebBrowserHost::CurrentAddress() {
  if (!browser_) return {};
  BSTR address = nullptr;
  if (FAILED(browser_->get_LocationURL(&address))) return {};
  // The text is copied out before the BSTR, which belongs to the caller of the getter, is freed.
  std::string result = FromBstr(address);
  SysFreeString(address);
  return result;
}

std::string WebBrowserHost::StatusText() { return status_text_; }

// Prefers the title from the last title event and asks the browser only while that is empty.
std::string WebBrowserHost::Title() {
  if (!title_.empty() || !browser_) return title_;
  BSTR name = nullptr;
  if (FAILED(browser_->get_LocationName(&name))) return {};
  std::string result = FromBstr(name);
  SysFreeString(name);
  return result;
}

void WebBrowserHost::SetSilent(bool silent) {
  if (browser_) browser_->put_Silent(silent ? VARIANT_TRUE : VARIANT_FALSE);
}

// Disabling the container is enough: Windows gives no mouse or keyboard input to the children of a
// disabled window.
void WebBrowserHost::SetInputDisabled(bool disabled) { EnableWindow(container_, disabled ? FALSE : TRUE); }

void WebBrowserHost::SetOffline(bool offline) {
  if (browser_) browser_->put_Offline(offline ? VARIANT_TRUE : VARIANT_FALSE);
}

// Registers this program's file name under the current user's browser settings, which needs no
// administrator rights. It must run before the first browser is created, as the engine reads the
// setting when it loads. Any failure just leaves the engine's default mode.
void UseCurrentBrowserStandards() {
  wchar_t path[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
  // A length equal to the buffer's size means that the path was cut short, and its file name could
  // not be relied on.
  if (length == 0 || length >= std::size(path)) return;
  std::wstring name(path, length);
  // The setting is looked up by file name alone, so the folders are cut off, up to and including
  // the last separator.
  if (const auto cut = name.find_last_of(L"\\/"); cut != std::wstring::npos) name.erase(0, cut + 1);
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER,
                      L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION", 0,
                      nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return;
  }
  const DWORD mode = 11001;  // the engine's newest standards mode, whatever the page declares
  RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mode), sizeof mode);
  RegCloseKey(key);
}

}  // namespace gamebox::ui::win32
