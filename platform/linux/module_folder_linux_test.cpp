/*
 * Checks which shared modules the program agrees to load, by planting copies of a marker module in
 * temporary folders with differing owners, modes and links. A table drives the main test: a row
 * builds its folder, LoadModuleFrom and then SafeFolderOfModules run on it, and the outcome is
 * judged by two marker files and the captured diagnostic lines. GAMEBOX_MARKER_FILE is the state
 * shared with the loaded module, so it is set before each of the two steps. A second test covers
 * folders that lack the module.
 */
#include "platform/linux/module_folder_linux.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/diagnostics.h"
#include "platform/linux/lookup_server_fixture.h"

namespace gamebox::platform::linux_ {
namespace {

namespace fs = std::filesystem;

constexpr char kModule[] = "module.so";
constexpr uid_t kOtherUser = 65534;  // nobody

class ModuleFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(temp_.path().empty()); }
  void TearDown() override { unsetenv("GAMEBOX_MARKER_FILE"); }

  testing::TempDir temp_;
  // A reference into temp_, so it has to stay declared after it: members are initialised in this
  // order.
  const fs::path& root_ = temp_.path();
};

// A folder of `permissions` under `root`.
fs::path Folder(const fs::path& root, const std::string& name, fs::perms permissions) {
  fs::path folder = root / name;
  fs::create_directory(folder);
  // Set separately because the mode create_directory uses is cut down by the umask: under 022 a
  // folder meant to be 777 would come out as 755 and pass the checks.
  fs::permissions(folder, permissions);
  return folder;
}

// The marker module as `file`, with `permissions`.
void Plant(const fs::path& file, fs::perms permissions) {
  fs::copy_file(GAMEBOX_MARKER_MODULE, file);
  // copy_file carries over the mode of the source, so the case's own mode is set after the copy.
  fs::permissions(file, permissions);
}

// Others may read and enter, which the checks allow: of the permission bits they look only at
// write for group and others.
constexpr fs::perms kOwnerOnly = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec;  // 755
constexpr fs::perms kReadable =
    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;  // 644

// Each case plants the marker module where a module is looked for. The program loads it
// only when the file and its folder pass; the page engine is handed a folder only when
// every file in it passes (it loads them all, as this test then does). What is refused
// names its file in a diagnostic line, and its code never runs.
TEST_F(ModuleFolderTest, LoadsOnlyAModuleNoOtherUserCouldHaveWrittenOrReplaced) {
  struct Case {
    const char* name;
    // Makes the case's folder under the test's folder and returns it.
    std::function<fs::path(const fs::path& root)> plant;
    bool loaded;               // by LoadModuleFrom
    bool folder_handed;        // by SafeFolderOfModules
    const char* refused_file;  // relative to the test's folder; the reason follows
    const char* reason;
  };
  const bool can_chown = getuid() == 0;
  const std::vector<Case> cases = {
      {"a good module",
       [](const fs::path& root) {
         fs::path folder = Folder(root, "good", kOwnerOnly);
         Plant(folder / kModule, kReadable);
         return folder;
       },
       true, true, nullptr, nullptr},
      {"a module of mode 666",
       [](const fs::path& root) {
         fs::path folder = Folder(root, "open-file", kOwnerOnly);
         Plant(folder / kModule, kReadable | fs::perms::group_write | fs::perms::others_write);
         return folder;
       },
       false, false, "open-file/module.so", "others may write to it"},
      {"a group-writable module",
       [](const fs::path& root) {
         fs::path folder = Folder(root, "group-file", kOwnerOnly);
         // 644 plus group write gives 664; either one of the two write bits is enough for a
         // refusal.
         Plant(folder / kModule, kReadable | fs::perms::group_write);
         return folder;
       },
       false, false, "group-file/module.so", "others may write to it"},
      {"another user's module",
       [](const fs::path& root) {
         fs::path folder = Folder(root, "foreign-file", kOwnerOnly);
         Plant(folder / kModule, kReadable);
         // EXPECT rather than ASSERT, which returns without a value and would not compile in a
         // lambda that returns a path.
         EXPECT_EQ(chown((folder / kModule).c_str(), kOtherUser, kOtherUser), 0);
         return folder;
       },
       false, false, "foreign-file/module.so", "it belongs to another user"},
      {"a link to a module in a world-writable folder",
       [](const fs::path& root) {
         const fs::path shared = Folder(root, "shared", fs::perms::all);
         Plant(shared / kModule, kReadable);
         fs::path folder = Folder(root, "linked-file", kOwnerOnly);
         // The folder holding the link passes, so the link itself is what is refused.
         // LoadModuleFrom learns of it from openat failing with ELOOP, SafeFolderOfModules from
         // fstatat, and both give the same reason.
         fs::create_symlink(shared / kModule, folder / kModule);
         return folder;
       },
       false, false, "linked-file/module.so", "it is a symbolic link"},
      {"a linked folder",
       [](const fs::path& root) {
         const fs::path target = Folder(root, "link-target", kOwnerOnly);
         Plant(target / kModule, kReadable);
         // Opening this with O_NOFOLLOW fails, so the reason comes from the lstat that follows the
         // failed open.
         fs::create_directory_symlink(target, root / "linked-folder");
         return root / "linked-folder";
       },
       false, false, "linked-folder/module.so", "its folder is a symbolic link"},
      {"a world-writable folder",
       [](const fs::path& root) {
         fs::path folder = Folder(root, "open-folder", fs::perms::all);
         Plant(folder / kModule, kReadable);
         return folder;
       },
       false, false, "open-folder/module.so", "others may write to its folder"},
      {"another user's folder",
       [](const fs::path& root) {
         fs::path folder = Folder(root, "foreign-folder", kOwnerOnly);
         Plant(folder / kModule, kReadable);
         // Only the folder changes hands. The module inside still belongs to the caller, so the
         // folder's owner alone must cause the refusal.
         EXPECT_EQ(chown(folder.c_str(), kOtherUser, kOtherUser), 0);
         return folder;
       },
       false, false, "foreign-folder/module.so", "its folder belongs to another user"},
      {"a good module beside a world-writable one",
       [](const fs::path& root) {
         fs::path folder = Folder(root, "good-beside-open", kOwnerOnly);
         Plant(folder / kModule, kReadable);
         // LoadModuleFrom checks only the file it is asked for and loads it, while
         // SafeFolderOfModules goes through the whole listing and refuses at other.so. As
         // module.so passes, the order of the listing does not matter.
         Plant(folder / "other.so", kReadable | fs::perms::group_write | fs::perms::others_write);
         return folder;
       },
       true, false, "good-beside-open/other.so", "others may write to it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Giving files to another user takes root, so other users skip these cases. They are
    // recognised by the words "another user" in the name, which a new case of this kind needs too.
    if (!can_chown && std::string(c.name).find("another user") != std::string::npos) continue;
    fs::path folder = c.plant(root_);
    // Both markers lie outside the case's folder; inside it they would be among the files
    // SafeFolderOfModules checks and the loop below opens.
    const fs::path marker = root_ / (std::string(c.name) + ".loaded");
    const fs::path engine_marker = root_ / (std::string(c.name) + ".engine");
    std::vector<std::string> lines;
    {
      ScopedDiagnosticSink sink([&](std::string_view line) { lines.emplace_back(line); });
      setenv("GAMEBOX_MARKER_FILE", marker.c_str(), 1);
      EXPECT_EQ(LoadModuleFrom(folder, kModule, "the test module", RTLD_NOW | RTLD_LOCAL).loaded(), c.loaded);
      EXPECT_EQ(fs::exists(marker), c.loaded);

      // A second marker name, so that the file left by the first load cannot pass for the work of
      // this one.
      setenv("GAMEBOX_MARKER_FILE", engine_marker.c_str(), 1);
      const bool handed = SafeFolderOfModules(folder, kModule, "the test module");
      EXPECT_EQ(handed, c.folder_handed);
      if (handed) {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
          EXPECT_TRUE(SharedLibrary::Open(entry.path(), RTLD_NOW | RTLD_LOCAL).loaded()) << entry.path();
        }
      }
      EXPECT_EQ(fs::exists(engine_marker), c.folder_handed);
    }
    if (c.refused_file == nullptr) {
      // The streamed part is evaluated only when the check fails, so front() is reached only when
      // there is a line.
      EXPECT_TRUE(lines.empty()) << lines.front();
      continue;
    }
    const std::string refused = (root_ / c.refused_file).string();
    EXPECT_FALSE(lines.empty());
    for (const std::string& line : lines) {
      // Both functions must word a refusal alike. Even a refused folder is reported by the
      // module's path, as in "open-folder/module.so is not loaded: others may write to its
      // folder".
      EXPECT_NE(line.find("the test module " + refused + " is not loaded: " + c.reason), std::string::npos) << line;
    }
  }
}

TEST_F(ModuleFolderTest, AFolderWithoutTheModuleIsPassedOverQuietly) {
  // Mode 777 would be refused if the folder held the module. The file is looked up before the
  // folder is checked, so no line is written.
  fs::path folder = Folder(root_, "empty", fs::perms::all);
  std::vector<std::string> lines;
  ScopedDiagnosticSink sink([&](std::string_view line) { lines.emplace_back(line); });
  EXPECT_FALSE(LoadModuleFrom(folder, kModule, "the test module", RTLD_NOW).loaded());
  EXPECT_FALSE(SafeFolderOfModules(folder, kModule, "the test module"));
  EXPECT_FALSE(LoadModuleFrom(root_ / "missing", kModule, "the test module", RTLD_NOW).loaded());
  EXPECT_TRUE(lines.empty());
}

}  // namespace
}  // namespace gamebox::platform::linux_
