/*
 * Checks how a site key becomes a folder name and how that name is placed under the XDG data and
 * cache folders. The fixture points both variables into a temporary folder, so no test touches the
 * user's real saves. Each folder test lays out old folders first, calls SitePageEngineFolders,
 * then looks at the disk, because the move happens during that call.
 */
#include "platform/linux/page_engine_folders_linux.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

#include "platform/codepage.h"
#include "platform/linux/lookup_server_fixture.h"

namespace gamebox::platform::linux_ {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;

TEST(SiteFolderName, KeepsPlainKeysAndNeverGivesTwoKeysOneName) {
  struct Case {
    std::string key;
    std::string name;
  };
  // Only a leading dot is escaped, so ".." becomes "%2E." and cannot climb to the parent folder.
  // Escaping "%" itself keeps "a/b" (a%2Fb) apart from the literal key "a%2Fb" (a%252Fb).
  const Case cases[] = {
      {"abc", "abc"},   {"a-b_c.d", "a-b_c.d"},
      {"", "%"},        {".", "%2E"},
      {"..", "%2E."},   {".hidden", "%2Ehidden"},
      {"a/b", "a%2Fb"}, {"a%2Fb", "a%252Fb"},
      {"a b", "a%20b"}, {Utf8ToGbk("游戏"), "%E6%B8%B8%E6%88%8F"},
  };
  std::set<std::string> names;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(SiteFolderName(c.key), c.name);
    // insert() reports false for a name already in the set, so two keys sharing a name fail here.
    EXPECT_TRUE(names.insert(SiteFolderName(c.key)).second);
    EXPECT_EQ(SiteFolderName(c.key).find('/'), std::string::npos);
  }
}

class PageEngineFoldersTest : public ::testing::Test {
 protected:
  static void Leave(const fs::path& folder, const std::string& file) {
    fs::create_directories(folder);
    std::ofstream(folder / file) << "saved";
  }

  TempDir temp_;
  // Members are initialised in declaration order: root_ needs temp_ before it, and both variables
  // below need root_.
  const fs::path& root_ = temp_.path();
  ScopedEnv data_{"XDG_DATA_HOME", (root_ / "data").c_str()};
  ScopedEnv cache_{"XDG_CACHE_HOME", (root_ / "cache").c_str()};
};

TEST_F(PageEngineFoldersTest, EveryFileNameOfOneSiteSharesTheSitesFolders) {
  const PageEngineFolders folders = SitePageEngineFolders("abc", "abc_2.0.exe");
  EXPECT_EQ(folders.data, (root_ / "data/gamebox/abc").string());
  EXPECT_EQ(folders.cache, (root_ / "cache/gamebox/abc").string());
  // Nothing is made: the engine makes what it needs.
  EXPECT_FALSE(fs::exists(folders.data));
  EXPECT_EQ(SitePageEngineFolders("abd", "abd.exe").data, (root_ / "data/gamebox/abd").string());
}

TEST_F(PageEngineFoldersTest, AnEarlierVersionsFoldersAreMovedInOnlyWhenThereAreNoNewOnes) {
  Leave(root_ / "data/abc_2.0.exe/localstorage", "save");
  Leave(root_ / "cache/abc_2.0.exe/WebKitCache", "entry");
  const PageEngineFolders folders = SitePageEngineFolders("abc", "abc_2.0.exe");
  EXPECT_TRUE(fs::exists(fs::path(folders.data) / "localstorage/save"));
  EXPECT_TRUE(fs::exists(fs::path(folders.cache) / "WebKitCache/entry"));
  EXPECT_FALSE(fs::exists(root_ / "data/abc_2.0.exe"));
  EXPECT_FALSE(fs::exists(root_ / "cache/abc_2.0.exe"));

  // Another file name's old folder stays where it is once the site has its own.
  Leave(root_ / "data/abc.exe/localstorage", "older");
  // data/gamebox/abc exists since the first call, so the folder of abc.exe must be neither moved
  // nor merged into it.
  SitePageEngineFolders("abc", "abc.exe");
  EXPECT_TRUE(fs::exists(root_ / "data/abc.exe/localstorage/older"));
  EXPECT_FALSE(fs::exists(fs::path(folders.data) / "localstorage/older"));
  EXPECT_TRUE(fs::exists(fs::path(folders.data) / "localstorage/save"));
}

TEST_F(PageEngineFoldersTest, NamesThatAreNoFolderOfTheProgramAreNeverMoved) {
  // Joined to the data folder, "" and "." would name that folder itself, ".." its parent, and
  // "gamebox" the folder that holds the new ones.
  for (const char* earlier : {"", ".", "..", "a/b", "gamebox"}) {
    SCOPED_TRACE(earlier);
    const PageEngineFolders folders = SitePageEngineFolders("k", earlier);
    EXPECT_EQ(folders.data, (root_ / "data/gamebox/k").string());
    EXPECT_FALSE(fs::exists(folders.data));
  }
  // A file, or a link, under the old name is not the engine's folder.
  fs::create_directories(root_ / "data");
  std::ofstream(root_ / "data/plain.exe") << "not a folder";
  Leave(root_ / "elsewhere", "x");
  // The link leads to a real folder with a file in it, so a check that followed links would take
  // it for one to move.
  fs::create_directory_symlink(root_ / "elsewhere", root_ / "data/linked.exe");
  EXPECT_FALSE(fs::exists(SitePageEngineFolders("p", "plain.exe").data));
  EXPECT_FALSE(fs::exists(SitePageEngineFolders("l", "linked.exe").data));
  EXPECT_TRUE(fs::exists(root_ / "data/linked.exe"));
}

}  // namespace
}  // namespace gamebox::platform::linux_
