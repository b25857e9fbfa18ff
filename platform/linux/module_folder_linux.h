// Where the program finds the shared modules it loads: beside itself, else where the
// build or the package put them, and only in a folder no other user can write to.
#pragma once

#include <string>

namespace gamebox::platform::linux_ {

// The folder of the running program; empty when the system does not say.
std::string ProgramFolder();

// True for an existing folder owned by this user or root that neither its group nor
// others may write to. A build folder named in the program may not exist on the
// player's machine, and anyone could make it under a shared folder.
bool FolderOfOwnerOnly(const std::string& folder);

}  // namespace gamebox::platform::linux_
