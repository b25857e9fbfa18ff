// Where the program finds the shared modules it loads: beside itself, else where the
// build or the package put them, and only in a folder no other user can write to.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gamebox::platform::linux_ {

// The folder of the running program; empty when the system does not say.
std::string ProgramFolder();

// True for an existing folder owned by this user or root that neither its group nor
// others may write to. A build folder named in the program may not exist on the
// player's machine, and anyone could make it under a shared folder.
bool FolderOfOwnerOnly(const std::string& folder);

// The folders a module is looked for in, in order: `beside` under the program's folder
// (the program's folder itself when empty), then `built_in` when the build names one.
std::vector<std::string> ModuleFolders(const std::string& beside, const char* built_in);

// True when `folder` holds the regular file `file` and no other user can write to it. A
// folder that holds it but others may write to is refused with a diagnostic line about `what`.
bool SafeFolderHolding(const std::string& folder, const std::string& file, std::string_view what);

}  // namespace gamebox::platform::linux_
