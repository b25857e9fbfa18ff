/*
 * Builds throwaway folders, each with a different reason to be refused or accepted, and runs the
 * toolkit loader over them. The fixture makes a fresh directory for the test and removes it
 * afterwards. Refusals are first provoked one folder at a time and told apart by their captured
 * diagnostic lines, then the same folders are put ahead of a good one to show that the search goes
 * on past them.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lobby/toolkit_module_linux.h"
#include "platform/diagnostics.h"

namespace gamebox::lobby {
namespace {

namespace fs = std::filesystem;

class ToolkitLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array and not a pointer to the literal, because mkdtemp writes the chosen name over the
    // X's in place.
    char name[] = "/tmp/gamebox-toolkit-test-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A folder of its own holding `module` (a copy of the build's), one of another build or
  // a file that is no library.
  enum class Module { kThisBuild, kAnotherBuild, kNoLibrary };
  std::string FolderWith(const std::string& name, Module module, fs::perms permissions) {
    const fs::path folder = dir_ / name;
    fs::create_directory(folder);
    const fs::path file = folder / kToolkitModuleFile;
    if (module == Module::kThisBuild) {
      fs::copy_file(GAMEBOX_TOOLKIT_MODULE, file);
    } else if (module == Module::kAnotherBuild) {
      fs::copy_file(GAMEBOX_MARKER_MODULE, file);
    } else {
      FILE* out = std::fopen(file.c_str(), "w");
      std::fputs("not a library\n", out);
      std::fclose(out);
    }
    // Set explicitly because the mode a new directory gets depends on the process's umask, while
    // the shared case needs a folder that others really can write to.
    fs::permissions(folder, permissions);
    return folder.string();
  }

  fs::path dir_;
};

// What is refused says why in a diagnostic line, and the next folder is tried.
TEST_F(ToolkitLoaderTest, LoadsOnlyAModuleOfThisBuildFromAFolderOthersCannotWrite) {
  const std::string missing = (dir_ / "missing").string();
  const std::string shared = FolderWith("shared", Module::kThisBuild, fs::perms::all);
  const std::string broken = FolderWith("broken", Module::kNoLibrary, fs::perms::owner_all);
  const std::string other = FolderWith("other", Module::kAnotherBuild, fs::perms::owner_all);
  const std::string good =
      FolderWith("good", Module::kThisBuild, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  std::vector<std::string> lines;
  // Installing the sink also turns diagnostics on, so the lines are captured whatever GAMEBOX_LOG
  // says.
  platform::ScopedDiagnosticSink sink([&](std::string_view line) { lines.emplace_back(line); });

  EXPECT_EQ(LoadToolkitModule({missing}), nullptr);
  EXPECT_EQ(LoadToolkitModule({shared}), nullptr);
  EXPECT_EQ(LoadToolkitModule({broken}), nullptr);
  EXPECT_EQ(LoadToolkitModule({other}), nullptr);
  // A missing folder adds no line of its own, only the closing "no toolkit module" line. The other
  // three give a reason and then that closing line: 1 + 3 * 2 = 7, with the reasons at 1, 3 and 5.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_NE(lines[0].find("no toolkit module"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("others may write to its folder"), std::string::npos) << lines[1];
  EXPECT_NE(lines[3].find("could not be loaded"), std::string::npos) << lines[3];
  EXPECT_NE(lines[5].find(other + "/gamebox-toolkit.so belongs to another build"), std::string::npos) << lines[5];

  const ToolkitModule* module = LoadToolkitModule({missing, shared, broken, other, good});
  ASSERT_NE(module, nullptr);
  EXPECT_NE(module->create_backend, nullptr);
  EXPECT_NE(module->create_shell, nullptr);
}

}  // namespace
}  // namespace gamebox::lobby
