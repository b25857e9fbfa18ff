// Where the program finds the shared modules it loads, and which it loads: beside itself,
// else where the build or the package put them, and only a module that no other user can
// have written or replaced.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/shared_library.h"

namespace gamebox::platform::linux_ {

// The folder of the running program; empty when the system does not say.
std::string ProgramFolder();

// The folders a module is looked for in, in order: `beside` under the program's folder
// (the program's folder itself when empty), then `built_in` when the build names one.
std::vector<std::string> ModuleFolders(const std::string& beside, const char* built_in);

// Loads `file` from `folder` with dlopen's `flags` when the folder and the file belong to
// this user or root, no one else may write to either, and neither is a symbolic link. The
// file is opened without following a link, checked on that descriptor and loaded through
// it, so the file checked is the file loaded. Empty when the folder does not hold the
// file; empty with a diagnostic line about `what` naming the file when it is refused or
// cannot be loaded. (A build folder named in the program may not exist on the player's
// machine, and anyone could make it under a shared folder.)
SharedLibrary LoadModuleFrom(const std::string& folder, const std::string& file, std::string_view what, int flags);

// True when `folder` holds `file` and the folder and every file in it pass the checks of
// LoadModuleFrom: for a folder whose every module another program (the page engine)
// loads by itself. A folder that holds `file` but is refused gets a diagnostic line about
// `what` naming the file that failed.
bool SafeFolderOfModules(const std::string& folder, const std::string& file, std::string_view what);

}  // namespace gamebox::platform::linux_
