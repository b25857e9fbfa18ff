/*
 * Builds each service through its factory. The settings are loaded here, so the set holds their
 * values and not their source.
 */
#include "platform/win32/win32_services.h"

namespace gamebox::platform::win32 {

ServiceSet CreateServices() {
  ServiceSet set;
  set.process = CreateProcessInfo();
  set.http = CreateHttpClient();
  set.clock = CreateClock();
  set.disk = CreateDiskIdentity();
  set.shell = CreateShell();
  set.mixer = CreateMixer();
  set.instance = CreateSingleInstance();
  set.settings = CreateSettingsSource()->Load();
  return set;
}

}  // namespace gamebox::platform::win32
