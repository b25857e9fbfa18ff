// The platform services the handlers use, handed around as one record.
#pragma once

#include <memory>

#include "platform/clock.h"
#include "platform/disk_identity.h"
#include "platform/http.h"
#include "platform/instance.h"
#include "platform/mixer.h"
#include "platform/process.h"
#include "platform/settings.h"
#include "platform/shell.h"

namespace gamebox::platform {

struct Services {
  ProcessInfo& process;
  HttpClient& http;
  Clock& clock;
  DiskIdentity& disk;
  Shell& shell;
  Mixer& mixer;
  SingleInstance& instance;
  Settings settings;
};

// Every service of one run, owned together; each platform's CreateServices() makes one.
struct ServiceSet {
  std::unique_ptr<ProcessInfo> process;
  std::unique_ptr<HttpClient> http;
  std::unique_ptr<Clock> clock;
  std::unique_ptr<DiskIdentity> disk;
  std::unique_ptr<Shell> shell;
  std::unique_ptr<Mixer> mixer;
  std::unique_ptr<SingleInstance> instance;
  Settings settings;

  Services View() { return Services{*process, *http, *clock, *disk, *shell, *mixer, *instance, settings}; }
};

}  // namespace gamebox::platform
