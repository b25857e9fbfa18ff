#include <dlfcn.h>

#include <cstring>

#include "lobby/toolkit_module_linux.h"
#include "platform/diagnostics.h"
#include "platform/linux/module_folder_linux.h"
#include "platform/linux/shared_library.h"

namespace gamebox::lobby {

const ToolkitModule* LoadToolkitModule(const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    // Bound lazily where a library allows it, as the loader binds a program's libraries;
    // global, so that what the toolkit loads later finds them as before.
    platform::linux_::SharedLibrary library =
        platform::linux_::LoadModuleFrom(folder, kToolkitModuleFile, "the toolkit module", RTLD_LAZY | RTLD_GLOBAL);
    if (!library.loaded()) continue;
    const char* build_id = library.Symbol<const char>(kToolkitModuleBuildId);
    if (build_id == nullptr || std::strcmp(build_id, kThisBuildId) != 0) {
      platform::Diagnose("the toolkit module ", folder, "/", kToolkitModuleFile,
                         " belongs to another build of the program");
      continue;
    }
    const auto entry = library.Symbol<const ToolkitModule*()>(kToolkitModuleEntry);
    const ToolkitModule* module = entry != nullptr ? entry() : nullptr;
    if (module == nullptr) {
      platform::Diagnose("the toolkit module ", folder, "/", kToolkitModuleFile, " has no entry");
      continue;
    }
    library.KeepForTheRun();
    return module;
  }
  platform::Diagnose("no toolkit module (", kToolkitModuleFile, ") beside the program or where it was built");
  return nullptr;
}

}  // namespace gamebox::lobby
