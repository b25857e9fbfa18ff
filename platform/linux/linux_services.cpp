/*
 * Fills one ServiceSet from the factories; the settings source is a temporary, and only what its
 * Load returns is kept.
 */
#include "platform/linux/linux_services.h"

namespace gamebox::platform::linux_ {

ServiceSet CreateServices() {
  ServiceSet set;
  set.process = CreateProcessInfo();
  set.http = CreateHttpClient();
  set.clock = CreateClock();
  set.disk = CreateDiskIdentity();
  set.mixer = CreateMixer();
  set.instance = CreateSingleInstance();
  set.settings = CreateSettingsSource()->Load();
  return set;
}

}  // namespace gamebox::platform::linux_
