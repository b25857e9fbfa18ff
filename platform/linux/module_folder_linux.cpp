#include "platform/linux/module_folder_linux.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/diagnostics.h"
#include "platform/linux/file_descriptor_linux.h"

namespace gamebox::platform::linux_ {

namespace {

bool OwnedByThisUserOrRoot(const struct stat& info) { return info.st_uid == 0 || info.st_uid == getuid(); }

// Why a module's folder may not be used (its lstat or fstat), or null when it may.
const char* FolderRefused(const struct stat& info) {
  if (S_ISLNK(info.st_mode)) return "its folder is a symbolic link";
  if (!S_ISDIR(info.st_mode)) return "its folder is not a folder";
  if (!OwnedByThisUserOrRoot(info)) return "its folder belongs to another user";
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "others may write to its folder";
  return nullptr;
}

// Why a module file may not be loaded (its lstat or fstat), or null when it may.
const char* FileRefused(const struct stat& info) {
  if (S_ISLNK(info.st_mode)) return "it is a symbolic link";
  if (!S_ISREG(info.st_mode)) return "it is not a regular file";
  if (!OwnedByThisUserOrRoot(info)) return "it belongs to another user";
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "others may write to it";
  return nullptr;
}

void Refuse(std::string_view what, const std::string& path, const char* why) {
  Diagnose(what, " ", path, " is not loaded: ", why);
}

// Why opening a module failed.
const char* OpenFailed(int error) { return error == ELOOP ? "it is a symbolic link" : std::strerror(error); }

// Why `folder`, opened as `fd` (or not, open having failed with `error`), may not hold
// modules, or null when it may.
const char* OpenedFolderRefused(const std::string& folder, int fd, int error) {
  struct stat info {};
  if (fd >= 0) return fstat(fd, &info) != 0 ? "its folder cannot be read" : FolderRefused(info);
  // A linked folder fails to open as "not a folder": say what it is.
  if (lstat(folder.c_str(), &info) == 0) {
    if (const char* why = FolderRefused(info)) return why;
  }
  return std::strerror(error);
}

// `folder` opened and checked when it holds `file` (a link there counts as held); none when
// it does not hold it, or (with a diagnostic line) when it is refused.
FileDescriptor OpenFolderHolding(const std::string& folder, const std::string& file, std::string_view what) {
  const std::string path = folder + "/" + file;
  struct stat named {};
  if (lstat(path.c_str(), &named) != 0) return FileDescriptor(-1);
  FileDescriptor fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (const char* why = OpenedFolderRefused(folder, fd.get(), errno)) {
    Refuse(what, path, why);
    return FileDescriptor(-1);
  }
  return fd;
}

}  // namespace

std::string ProgramFolder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : program.parent_path().string();
}

std::vector<std::string> ModuleFolders(const std::string& beside, const char* built_in) {
  std::vector<std::string> folders;
  if (const std::string program_folder = ProgramFolder(); !program_folder.empty()) {
    folders.push_back(beside.empty() ? program_folder : program_folder + "/" + beside);
  }
  if (built_in != nullptr) folders.emplace_back(built_in);
  return folders;
}

SharedLibrary LoadModuleFrom(const std::string& folder, const std::string& file, std::string_view what, int flags) {
  const FileDescriptor folder_fd = OpenFolderHolding(folder, file, what);
  if (folder_fd.get() < 0) return {};
  const std::string path = folder + "/" + file;
  const FileDescriptor file_fd(openat(folder_fd.get(), file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  const char* why = file_fd.get() < 0 ? OpenFailed(errno)
                                      : (fstat(file_fd.get(), &info) != 0 ? "it cannot be read" : FileRefused(info));
  if (why != nullptr) {
    Refuse(what, path, why);
    return {};
  }
  SharedLibrary library = SharedLibrary::Open("/proc/self/fd/" + std::to_string(file_fd.get()), flags);
  if (!library.loaded()) Diagnose(what, " ", path, " could not be loaded: ", library.error());
  return library;
}

bool SafeFolderOfModules(const std::string& folder, const std::string& file, std::string_view what) {
  FileDescriptor folder_fd = OpenFolderHolding(folder, file, what);
  if (folder_fd.get() < 0) return false;
  const int fd = folder_fd.get();
  // The listing takes the descriptor over and closes it.
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(fdopendir(fd), &closedir);
  if (!listing) {
    Refuse(what, folder + "/" + file, "its folder cannot be read");
    return false;
  }
  folder_fd.release();
  while (const dirent* entry = readdir(listing.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    const char* why =
        fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ? "it cannot be read" : FileRefused(info);
    if (why != nullptr) {
      Refuse(what, folder + "/" + std::string(name), why);
      return false;
    }
  }
  return true;
}

}  // namespace gamebox::platform::linux_
