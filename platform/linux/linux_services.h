// The Linux platform services, one factory each. The program wires them into its
// Services record.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/disk_identity.h"
#include "platform/http.h"
#include "platform/mixer.h"
#include "platform/process.h"
#include "platform/settings.h"
#include "platform/shell.h"

namespace gamebox::platform {

std::unique_ptr<ProcessInfo> CreateLinuxProcessInfo();
std::unique_ptr<HttpClient> CreateLinuxHttpClient(HttpTimeouts timeouts = {});
std::unique_ptr<Clock> CreateLinuxClock();
std::unique_ptr<DiskIdentity> CreateLinuxDiskIdentity();
// Tries only the given device paths, in order (for tests).
std::unique_ptr<DiskIdentity> CreateLinuxDiskIdentity(std::vector<std::string> device_paths);
std::unique_ptr<SettingsSource> CreateLinuxSettingsSource();
// Looks for gamebox.ini in the given folder instead of the executable's (for tests).
std::unique_ptr<SettingsSource> CreateLinuxSettingsSource(std::string executable_directory);
std::unique_ptr<Shell> CreateLinuxShell();
std::unique_ptr<Mixer> CreateLinuxMixer();

}  // namespace gamebox::platform
