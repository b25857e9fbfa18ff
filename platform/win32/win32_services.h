// The Windows platform services. Every call uses the system's wide ("W") functions;
// the GBK texts of the core are converted as code page 936 at the call.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/services.h"

namespace gamebox::platform::win32 {

std::unique_ptr<ProcessInfo> CreateProcessInfo();
std::unique_ptr<HttpClient> CreateHttpClient(HttpTimeouts timeouts = {});
std::unique_ptr<Clock> CreateClock();
std::unique_ptr<DiskIdentity> CreateDiskIdentity();
std::unique_ptr<Shell> CreateShell();
std::unique_ptr<Mixer> CreateMixer();
std::unique_ptr<SettingsSource> CreateSettingsSource();
// A mutex "Local\gamebox-<md5 of the key>" and a message-only window of that name.
std::unique_ptr<SingleInstance> CreateSingleInstance();

// Creates every service and loads the settings.
ServiceSet CreateServices();

// The ".htm" fallback of the default browser, pure: the registered command line cut
// before its first quoted "%1" (the opening quote included), else before its first
// "%1", else kept whole; then one space and the address as one quoted argument.
// Nothing for an address holding a double quote.
std::optional<std::wstring> BrowserCommandLine(std::wstring_view registered, std::wstring_view address);

}  // namespace gamebox::platform::win32
