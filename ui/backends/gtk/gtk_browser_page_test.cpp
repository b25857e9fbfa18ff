/*
 * Checks the choice of free file names against real temporary folders, one made for each case and
 * removed after it. One test runs a table of names and files already present; the other covers a
 * symbolic link with no target.
 */
#include "ui/backends/gtk/gtk_browser_page.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace gamebox::ui::gtk {
namespace {

namespace fs = std::filesystem;

// Every name, with the files already in the folder: the next free name never replaces one.
TEST(FreeFileName, NeverNamesAFileThatIsThere) {
  struct Case {
    const char* name;
    std::vector<std::string> present;
    // The name expected back, without its folder.
    const char* free;
  };
  const Case cases[] = {
      {"save.txt", {}, "save.txt"},
      {"save.txt", {"save.txt"}, "save (1).txt"},
      {"save.txt", {"save.txt", "save (1).txt"}, "save (2).txt"},
      {"save.tar.gz", {"save.tar.gz"}, "save.tar (1).gz"},
      {"README", {"README"}, "README (1)"},
      {".profile", {".profile"}, ".profile (1)"},
      {"存档.zip", {"存档.zip"}, "存档 (1).zip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // mkdtemp writes the folder's real name into this array, so each round needs a fresh, writable
    // copy.
    char pattern[] = "/tmp/gamebox-free-name.XXXXXX";
    const fs::path folder = ::mkdtemp(pattern);
    for (const std::string& file : c.present) std::ofstream(folder / file) << "there";
    EXPECT_EQ(FreeFileName(folder.string(), c.name), (folder / c.free).string());
    fs::remove_all(folder);
  }
}

TEST(FreeFileName, ALinkLeftUnderTheNameCountsAsAFile) {
  char pattern[] = "/tmp/gamebox-free-name.XXXXXX";
  const fs::path folder = ::mkdtemp(pattern);
  // The target is never created, so a test that follows the link finds nothing; only the link
  // itself makes the name taken.
  fs::create_symlink(folder / "nowhere", folder / "save.txt");
  EXPECT_EQ(FreeFileName(folder.string(), "save.txt"), (folder / "save (1).txt").string());
  fs::remove_all(folder);
}

}  // namespace
}  // namespace gamebox::ui::gtk
