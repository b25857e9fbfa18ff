// Resolves the site of this executable with the real Linux services and prints the
// site name. The tests copy it under different file names.
#include <cstdio>

#include "platform/linux/linux_services.h"
#include "platform/memory/fake_services.h"
#include "portal/site_identity.h"

int main() {
  using namespace gamebox::platform;
  auto process = linux_::CreateProcessInfo();
  auto http = linux_::CreateHttpClient();
  auto clock = linux_::CreateClock();
  auto disk = linux_::CreateDiskIdentity();
  memory::FakeShell shell;  // the site lookup touches neither the shell, the mixer nor the claim
  memory::FakeMixer mixer;
  memory::FakeSingleInstance instance;
  Services services{*process, *http, *clock, *disk, shell, mixer, instance, linux_::CreateSettingsSource()->Load()};
  const std::string site_name = gamebox::portal::ResolveSiteIdentity(services);
  std::fwrite(site_name.data(), 1, site_name.size(), stdout);
  std::fputc('\n', stdout);
  return 0;
}
