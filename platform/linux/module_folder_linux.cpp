#include "platform/linux/module_folder_linux.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/diagnostics.h"

namespace gamebox::platform::linux_ {

std::string ProgramFolder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : program.parent_path().string();
}

bool FolderOfOwnerOnly(const std::string& folder) {
  struct stat info {};
  return lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_uid == 0 || info.st_uid == getuid()) &&
         (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::vector<std::string> ModuleFolders(const std::string& beside, const char* built_in) {
  std::vector<std::string> folders;
  if (const std::string program_folder = ProgramFolder(); !program_folder.empty()) {
    folders.push_back(beside.empty() ? program_folder : program_folder + "/" + beside);
  }
  if (built_in != nullptr) folders.emplace_back(built_in);
  return folders;
}

bool SafeFolderHolding(const std::string& folder, const std::string& file, std::string_view what) {
  struct stat info {};
  if (stat((folder + "/" + file).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (FolderOfOwnerOnly(folder)) return true;
  Diagnose(what, " in ", folder, " is not used: others may write to its folder");
  return false;
}

}  // namespace gamebox::platform::linux_
