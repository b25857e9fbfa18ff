// The Linux platform services, one factory each, and all of them at once for the program.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/services.h"

namespace gamebox::platform::linux_ {

std::unique_ptr<ProcessInfo> CreateProcessInfo();
std::unique_ptr<HttpClient> CreateHttpClient(HttpTimeouts timeouts = {});
// Returns once every request sent with GetAhead has its connection being opened (its
// host name resolved) or has ended, or when `bound` has passed. Loading a large library
// holds the loader's lock, which a new thread (libcurl's name resolver) needs to start:
// a library loaded after this does not hold a request back.
void WaitForRequestsUnderWay(std::chrono::milliseconds bound);
std::unique_ptr<Clock> CreateClock();
std::unique_ptr<DiskIdentity> CreateDiskIdentity();
// Tries only the given device paths, in order (for tests).
std::unique_ptr<DiskIdentity> CreateDiskIdentity(std::vector<std::string> device_paths);
std::unique_ptr<SettingsSource> CreateSettingsSource();
// Looks for gamebox.ini in the given folder instead of the executable's (for tests).
std::unique_ptr<SettingsSource> CreateSettingsSource(std::string executable_directory);
// The shell needs the desktop's libraries (GIO, GdkPixbuf): the program takes it from
// its toolkit module, which links them.
std::unique_ptr<Shell> CreateShell();
std::unique_ptr<Mixer> CreateMixer();
// Lock and socket in $XDG_RUNTIME_DIR/gamebox, else in /tmp/gamebox-<uid> (mode 0700).
std::unique_ptr<SingleInstance> CreateSingleInstance();
// Lock and socket in the given folder (for tests).
std::unique_ptr<SingleInstance> CreateSingleInstance(std::string folder);

// Creates every service but the shell (CreateShell, set by the caller before the
// services are viewed) and loads the settings.
ServiceSet CreateServices();

}  // namespace gamebox::platform::linux_
