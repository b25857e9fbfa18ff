/*
 * Runs the Linux settings source against a prepared environment and settings files in temporary
 * folders, and checks which source supplies each value. A test sets the variables and files first
 * and then calls Load(), which reads them at that moment. The environment is shared by the whole
 * process, and Load() itself removes the signing key from it, so ScopedEnv sets what a case needs
 * anew each time. Other tests cover files that cannot be read, what a child process inherits and
 * the fallback to the home folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include <sys/stat.h>

#include "platform/linux/linux_services.h"
#include "platform/linux/lookup_server_fixture.h"

namespace gamebox::platform::linux_ {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

// Creates the missing parent folders first, because an ofstream makes only the file; the gamebox
// folder inside a configuration folder comes into being this way.
void Write(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// Each case: what the environment, the file beside the executable and the file in
// the configuration folder hold, and which values win.
TEST(LinuxSettingsSourceTest, PerValueTheFirstSourceThatHasItWins) {
  struct Case {
    const char* what;
    // No value means the variable is unset, while "" means it is set but empty; Load() must treat
    // both as not given.
    std::optional<std::string> env_host, env_key;
    std::string beside_file, config_file;
    std::string host, key;
  } cases[] = {
      {"nothing anywhere", {}, {}, "", "", "", ""},
      {"environment over both files", "env.host", "ENVKEY0000", "SiteLookupHost=beside\nSigningKey=BESIDE0000\n",
       "SiteLookupHost=config\nSigningKey=CONFIG0000\n", "env.host", "ENVKEY0000"},
      {"beside the executable over the configuration folder",
       {},
       {},
       "SiteLookupHost = beside:8080\r\nSigningKey = BESIDE0000\r\n",
       "SiteLookupHost=config\nSigningKey=CONFIG0000\n",
       "beside:8080",
       "BESIDE0000"},
      {"configuration folder alone",
       {},
       {},
       "",
       "# comment\nSiteLookupHost=config\nSigningKey=CONFIG0000\n",
       "config",
       "CONFIG0000"},
      {"each value from its own source",
       {},
       "ENVKEY0000",
       "SiteLookupHost=beside\n",
       "SigningKey=CONFIG0000\n",
       "beside",
       "ENVKEY0000"},
      {"an empty value counts as missing",
       "",
       {},
       "SiteLookupHost=\nSigningKey=BESIDE0000\n",
       "SiteLookupHost=config\n",
       "config",
       "BESIDE0000"},
      {"other keys and case differences are ignored",
       {},
       {},
       "sitelookuphost=wrong\nOther=1\n",
       "SiteLookupHost=config\n",
       "config",
       ""},
  };
  for (const Case& c : cases) {
    TempDir beside, config;
    // An empty text writes no file at all, so these cases test a missing file, not an empty one.
    if (!c.beside_file.empty()) Write(beside.path() / "gamebox.ini", c.beside_file);
    if (!c.config_file.empty()) Write(config.path() / "gamebox" / "gamebox.ini", c.config_file);
    ScopedEnv host("GAMEBOX_SITE_LOOKUP_HOST", c.env_host ? c.env_host->c_str() : nullptr);
    ScopedEnv key("GAMEBOX_SIGNING_KEY", c.env_key ? c.env_key->c_str() : nullptr);
    // Points the configuration folder at the temporary one, so a gamebox.ini of the user running
    // the tests cannot supply a value.
    ScopedEnv xdg("XDG_CONFIG_HOME", config.path().c_str());
    const Settings s = CreateSettingsSource(beside.path().string())->Load();
    EXPECT_EQ(s.site_lookup_host, c.host) << c.what;
    EXPECT_EQ(s.signing_key, c.key) << c.what;
  }
}

// A settings file that cannot be read counts as missing, wherever it is: the other
// source still gives its values and nothing is thrown or waited for.
TEST(LinuxSettingsSourceTest, AnUnreadableFileCountsAsMissing) {
  enum class Kind { kDirectory, kFifo, kDanglingLink, kGood };
  // Puts one kind of obstacle at the exact path where Load() expects gamebox.ini. The parent
  // folder has to exist first, since neither mkfifo nor create_symlink makes it.
  auto make = [](const std::filesystem::path& path, Kind kind, const std::string& content) {
    std::filesystem::create_directories(path.parent_path());
    switch (kind) {
      case Kind::kDirectory: std::filesystem::create_directories(path / "inner"); break;
      // A plain blocking open for reading would wait here for a writer and hang the test; the
      // source opens with O_NONBLOCK and then rejects what is not a regular file.
      case Kind::kFifo: mkfifo(path.c_str(), 0600); break;  // nobody ever writes to it
      case Kind::kDanglingLink: std::filesystem::create_symlink(path.parent_path() / "nowhere", path); break;
      case Kind::kGood: Write(path, content); break;
    }
  };
  struct Case {
    const char* what;
    Kind beside, config;
    std::string host;
  } cases[] = {
      {"a folder beside the executable, a good file in the configuration folder", Kind::kDirectory, Kind::kGood,
       "config"},
      {"a good file beside the executable, a folder in the configuration folder", Kind::kGood, Kind::kDirectory,
       "beside"},
      {"a named pipe beside the executable", Kind::kFifo, Kind::kGood, "config"},
      {"a named pipe in the configuration folder", Kind::kGood, Kind::kFifo, "beside"},
      {"a link to nothing beside the executable", Kind::kDanglingLink, Kind::kGood, "config"},
      {"folders in both places", Kind::kDirectory, Kind::kDirectory, ""},
  };
  for (const Case& c : cases) {
    TempDir beside, config;
    make(beside.path() / "gamebox.ini", c.beside, "SiteLookupHost=beside\n");
    // Only this file holds a signing key, so the key shows whether it was read even when the host
    // comes from the file beside the executable.
    make(config.path() / "gamebox" / "gamebox.ini", c.config, "SiteLookupHost=config\nSigningKey=CONFIG0000\n");
    ScopedEnv host("GAMEBOX_SITE_LOOKUP_HOST", nullptr);
    ScopedEnv key("GAMEBOX_SIGNING_KEY", nullptr);
    ScopedEnv xdg("XDG_CONFIG_HOME", config.path().c_str());
    Settings s;
    EXPECT_NO_THROW(s = CreateSettingsSource(beside.path().string())->Load()) << c.what;
    EXPECT_EQ(s.site_lookup_host, c.host) << c.what;
    // With a pipe beside the executable and a good configuration file, the key is CONFIG0000; with
    // the good file beside and a folder here, the host is "beside" and the key stays empty.
    EXPECT_EQ(s.signing_key, c.config == Kind::kGood ? "CONFIG0000" : "") << c.what;
  }
}

// The key is read once and leaves the environment, so no child started later sees it.
TEST(LinuxSettingsSourceTest, LoadingTakesTheKeyOutOfTheEnvironment) {
  TempDir beside;
  ScopedEnv key("GAMEBOX_SIGNING_KEY", "ENVKEY0000");
  ScopedEnv host("GAMEBOX_SITE_LOOKUP_HOST", "env.host");
  // The environment is taken before either file, so the key is the expected one whatever the
  // user's configuration folder holds.
  EXPECT_EQ(CreateSettingsSource(beside.path().string())->Load().signing_key, "ENVKEY0000");
  EXPECT_EQ(std::getenv("GAMEBOX_SIGNING_KEY"), nullptr);
  std::string child_environment;
  // Runs a real child that prints its environment, which shows what is inherited and not just what
  // getenv reports in this process.
  EXPECT_EQ(testing::RunProgram("/usr/bin/env", child_environment), 0);
  EXPECT_EQ(child_environment.find("GAMEBOX_SIGNING_KEY"), std::string::npos);
  // The host variable must still be there: it proves that the child's output was captured and that
  // only the key was removed.
  EXPECT_NE(child_environment.find("GAMEBOX_SITE_LOOKUP_HOST=env.host"), std::string::npos);
}

// GameWebGL is read like the others: the environment, then beside, then the configuration folder.
TEST(LinuxSettingsSourceTest, GameWebGLComesFromTheFirstSourceThatHasIt) {
  struct Case {
    std::optional<std::string> env;
    std::string beside_file, config_file;
    std::string value;
  } cases[] = {
      {{}, "", "", ""},
      {"on", "GameWebGL=off\n", "GameWebGL=auto\n", "on"},
      {{}, "GameWebGL = off\r\n", "GameWebGL=on\n", "off"},
      {{}, "", "GameWebGL=on\n", "on"},
      {"", "GameWebGL=\n", "GameWebGL=auto\n", "auto"},
      {{}, "gamewebgl=on\n", "", ""},
  };
  // In the fifth case the variable and the file beside the executable both give an empty value, so
  // the search goes on to "auto"; in the last, the lower-case name matches nothing and the value
  // stays empty.
  for (const Case& c : cases) {
    TempDir beside, config;
    if (!c.beside_file.empty()) Write(beside.path() / "gamebox.ini", c.beside_file);
    if (!c.config_file.empty()) Write(config.path() / "gamebox" / "gamebox.ini", c.config_file);
    ScopedEnv webgl("GAMEBOX_GAME_WEBGL", c.env ? c.env->c_str() : nullptr);
    ScopedEnv xdg("XDG_CONFIG_HOME", config.path().c_str());
    EXPECT_EQ(CreateSettingsSource(beside.path().string())->Load().game_webgl, c.value)
        << c.env.value_or("(unset)") << " / " << c.beside_file << " / " << c.config_file;
  }
}

TEST(LinuxSettingsSourceTest, ConfigurationFolderDefaultsToDotConfigInHome) {
  TempDir home, beside;
  Write(home.path() / ".config" / "gamebox" / "gamebox.ini", "SiteLookupHost=home.config\n");
  ScopedEnv no_host("GAMEBOX_SITE_LOOKUP_HOST", nullptr);
  // With XDG_CONFIG_HOME unset or relative, the source builds its path from HOME, so this must
  // point at the temporary folder before either Load() below.
  ScopedEnv home_env("HOME", home.path().c_str());
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(CreateSettingsSource(beside.path().string())->Load().site_lookup_host, "home.config");
  }
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", "relative/dir");  // not absolute: ignored
    // Were the relative value used, the file would be sought under the working directory and the
    // host would come back empty.
    EXPECT_EQ(CreateSettingsSource(beside.path().string())->Load().site_lookup_host, "home.config");
  }
}

TEST(LinuxSettingsSourceTest, DefaultSourceReadsTheFileBesideThisExecutable) {
  // The test program's own folder holds no gamebox.ini, so the environment decides.
  ScopedEnv host("GAMEBOX_SITE_LOOKUP_HOST", "from.environment");
  EXPECT_EQ(CreateSettingsSource()->Load().site_lookup_host, "from.environment");
}

}  // namespace
}  // namespace gamebox::platform::linux_
