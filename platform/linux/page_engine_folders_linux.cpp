/*
 * Works out where the page engine keeps one site's data and cache, and carries over folders from
 * an earlier layout. The site key becomes a single folder name, which is placed under "gamebox" in
 * both XDG base folders. An earlier folder is renamed into place only while the new one does not
 * exist, and a failed move still yields the new path.
 */
#include "platform/linux/page_engine_folders_linux.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/codepage.h"
#include "platform/diagnostics.h"

namespace gamebox::platform::linux_ {
namespace {

constexpr char kProgramFolder[] = "gamebox";

// An XDG base folder from its variable, read now (GLib keeps its first answer); a relative
// value counts as unset.
std::string XdgBase(const char* variable, const char* under_home) {
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') return value;
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') home = g_get_home_dir();
  return home != nullptr && home[0] == '/' ? std::string(home) + "/" + under_home : std::string();
}

// Uses lstat, so even a dangling link counts as existing and stops a move onto it.
bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// The site's folder under `base`, with what an earlier version left under `earlier` moved in.
std::string SiteFolder(const std::string& base, const char* what, const std::string& name,
                       std::string_view earlier_name) {
  if (base.empty()) return {};
  const std::string program = base + "/" + kProgramFolder;
  std::string folder = program + "/" + name;
  // The earlier name must be one plain path component: "." or ".." would move the base or its
  // parent, and "gamebox" would move the program folder into itself.
  if (earlier_name.empty() || earlier_name == "." || earlier_name == ".." || earlier_name == kProgramFolder ||
      earlier_name.find('/') != std::string_view::npos || Exists(folder)) {
    return folder;
  }
  const std::string earlier = base + "/" + std::string(earlier_name);
  // The IS_DIR test follows links, so a link to a folder needs the second test to be left alone.
  if (!g_file_test(earlier.c_str(), G_FILE_TEST_IS_DIR) || g_file_test(earlier.c_str(), G_FILE_TEST_IS_SYMLINK)) {
    return folder;
  }
  if (g_mkdir_with_parents(program.c_str(), 0700) != 0 || g_rename(earlier.c_str(), folder.c_str()) != 0) {
    Diagnose("the page engine's ", what, " folder of an earlier version (", earlier, ") could not be moved to ", folder,
             " (", std::strerror(errno), "); the site starts with a new one");
    return folder;
  }
  Diagnose("the page engine's ", what, " folder of an earlier version was moved from ", earlier, " to ", folder);
  return folder;
}

}  // namespace

std::string SiteFolderName(std::string_view site_key) {
  // A lone "%" cannot clash with another key's name, where two hex digits follow each "%".
  if (site_key.empty()) return "%";
  const std::string utf8 = GbkToUtf8(std::string(site_key));
  std::string name;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    // A leading dot is encoded, so ".." becomes "%2E." and no name is "." or ".."; likewise "a/b"
    // becomes "a%2Fb", a single component.
    const bool plain = g_ascii_isalnum(static_cast<char>(byte)) || byte == '-' || byte == '_' || (byte == '.' && i > 0);
    if (plain) {
      name += static_cast<char>(byte);
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      name += '%';
      name += kHex[byte >> 4];
      name += kHex[byte & 0xF];
    }
  }
  return name;
}

PageEngineFolders SitePageEngineFolders(std::string_view site_key, std::string_view earlier_name) {
  const std::string name = SiteFolderName(site_key);
  return {SiteFolder(XdgBase("XDG_DATA_HOME", ".local/share"), "data", name, earlier_name),
          SiteFolder(XdgBase("XDG_CACHE_HOME", ".cache"), "cache", name, earlier_name)};
}

}  // namespace gamebox::platform::linux_
