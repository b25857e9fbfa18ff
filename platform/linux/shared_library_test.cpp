#include "platform/linux/shared_library.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

#include "platform/linux/lookup_server_fixture.h"

namespace gamebox::platform::linux_ {
namespace {

// Whether the loader still has `file` loaded (RTLD_NOLOAD loads nothing).
bool StillLoaded(const std::string& file) {
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle != nullptr;
}

TEST(SharedLibraryTest, FindsTypedSymbolsAndSaysWhyALibraryIsMissing) {
  const SharedLibrary missing = SharedLibrary::Open("libgamebox-no-such-library.so.0", RTLD_NOW | RTLD_LOCAL);
  EXPECT_FALSE(missing.loaded());
  EXPECT_NE(missing.error().find("libgamebox-no-such-library.so.0"), std::string::npos) << missing.error();
  EXPECT_EQ(missing.Symbol<decltype(::strlen)>("strlen"), nullptr);

  const SharedLibrary c = SharedLibrary::Open("libc.so.6", RTLD_NOW | RTLD_LOCAL);
  ASSERT_TRUE(c.loaded()) << c.error();
  auto* length = c.Symbol<decltype(::strlen)>("strlen");
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length("four"), 4u);
  decltype(&::strlen) found = &::strlen;
  EXPECT_FALSE(c.Find("gamebox_no_such_function", found));
  EXPECT_EQ(found, nullptr);
}

// A copy of the marker module of its own, which nothing else in this test program loads
// (a library kept for the run stays loaded for the next run of the test).
TEST(SharedLibraryTest, ClosesItsLibraryWhenItGoesUnlessKeptForTheRun) {
  const testing::TempDir folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string copy = (folder.path() / "marker.so").string();
  std::filesystem::copy_file(GAMEBOX_MARKER_MODULE, copy);
  {
    SharedLibrary first = SharedLibrary::Open(copy, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(first.loaded()) << first.error();
    SharedLibrary moved = std::move(first);
    EXPECT_TRUE(moved.loaded());
    EXPECT_TRUE(StillLoaded(copy));
    moved = SharedLibrary();
    EXPECT_FALSE(StillLoaded(copy)) << "closed when its holder took another";
  }
  {
    SharedLibrary kept = SharedLibrary::Open(copy, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(kept.loaded()) << kept.error();
    kept.KeepForTheRun();
    EXPECT_FALSE(kept.loaded());
  }
  EXPECT_TRUE(StillLoaded(copy));
}

}  // namespace
}  // namespace gamebox::platform::linux_
