// The platform services the handlers use, handed around as one record.
#pragma once

#include "platform/clock.h"
#include "platform/disk_identity.h"
#include "platform/http.h"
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
  Settings settings;
};

}  // namespace gamebox::platform
