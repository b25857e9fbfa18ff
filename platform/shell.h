// Shell and file system operations of the first-run offer, and the default browser.
// Paths are GBK byte texts with the platform's separators. No result is examined by
// the callers, so none is returned.
#pragma once

#include <string>

namespace gamebox::platform {

enum class SpecialFolder { AppData, Desktop };

// An entry of the user's applications menu.
struct MenuEntry {
  std::string id;      // names its files, so that two sites do not collide
  std::string title;   // what the menu shows
  std::string target;  // the program it starts, with no argument
  std::string description;
  std::string icon_file;  // the bytes of an icon file (.ico) whose largest image is the entry's icon
};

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
  // `icon_name` names the icon of the user's icon theme the launcher shows (the one
  // AddToApplicationsMenu installs under the entry's id), empty for none; a Windows
  // shortcut shows its target's own icon.
  virtual void CreateShortcut(const std::string& path, const std::string& target, const std::string& description,
                              const std::string& icon_name) = 0;
  // Adds the entry to the user's applications menu, or replaces the one with its id,
  // with its icon in the user's icon theme. Windows has no such step: the shortcut is all.
  virtual void AddToApplicationsMenu(const MenuEntry& entry) = 0;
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
