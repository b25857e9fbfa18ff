// Shell and file system operations of the first-run offer, and the default browser.
// Paths are GBK byte texts with the platform's separators. No result is examined by
// the callers, so none is returned.
#pragma once

#include <string>

namespace gamebox::platform {

enum class SpecialFolder { AppData, Desktop };

class Shell {
 public:
  virtual ~Shell() = default;
  // The folder's path ending in the separator, empty when the system cannot name it.
  virtual std::string SpecialFolderPath(SpecialFolder folder) = 0;
  // Creates the last level only.
  virtual void CreateDirectory(const std::string& path) = 0;
  // Copies, replacing an existing destination (and keeps the run bit where there is one).
  virtual void CopyFile(const std::string& from, const std::string& to) = 0;
  // A shortcut at `path` (a ".lnk" name; the Linux desktop writes a ".desktop"
  // launcher in its place) that starts `target`, shown normally, with `description`.
  virtual void CreateShortcut(const std::string& path, const std::string& target, const std::string& description) = 0;
  // Creates or truncates the file and writes the bytes.
  virtual void WriteFile(const std::string& path, const std::string& content) = 0;
  // As WriteFile, for a file that holds the signing key: only the user may read it
  // (mode 0600 on Linux; on Windows the folder's inherited, per-user permissions).
  virtual void WriteSettingsFile(const std::string& path, const std::string& content) = 0;
  // Opens a checked web address (http, https or ftp, with its scheme) in the user's
  // default web browser, never through a shell. True when it was handed over.
  virtual bool OpenWebAddress(const std::string& address) = 0;
};

}  // namespace gamebox::platform
