#include <dlfcn.h>

#include "lobby/toolkit_module_linux.h"
#include "platform/diagnostics.h"
#include "platform/linux/module_folder_linux.h"

namespace gamebox::lobby {

const ToolkitModule* LoadToolkitModule(const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    if (!platform::linux_::SafeFolderHolding(folder, kToolkitModuleFile, "the toolkit module")) continue;
    const std::string path = folder + "/" + kToolkitModuleFile;
    // Bound lazily where a library allows it, as the loader binds a program's libraries;
    // global, so that what the toolkit loads later finds them as before.
    void* library = dlopen(path.c_str(), RTLD_LAZY | RTLD_GLOBAL);
    if (library == nullptr) {
      platform::Diagnose("the toolkit module ", path, " could not be loaded: ", dlerror());
      continue;
    }
    using Entry = const ToolkitModule* (*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(library, kToolkitModuleEntry));
    const ToolkitModule* module = entry != nullptr ? entry() : nullptr;
    if (module == nullptr || module->version != kToolkitModuleVersion) {
      platform::Diagnose("the toolkit module ", path, " belongs to another build of the program");
      continue;
    }
    return module;
  }
  platform::Diagnose("no toolkit module (", kToolkitModuleFile, ") beside the program or where it was built");
  return nullptr;
}

}  // namespace gamebox::lobby
