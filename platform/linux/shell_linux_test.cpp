// The Linux shell on the real file system, inside throw-away home and XDG folders.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/codepage.h"
#include "platform/linux/linux_services.h"
#include "platform/linux/lookup_server_fixture.h"

namespace gamebox::platform::linux_ {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;

// A file that cannot be opened gives an empty string, the same as an empty file. The tests that
// wait for another process rely on this: they can poll a file that does not exist yet.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const fs::path& path, const std::string& text, fs::perms perms = fs::perms(0644)) {
  // The unnamed stream is destroyed at the end of this statement, so the text is flushed and the
  // file closed before its mode changes or a test runs it.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  // Set explicitly because the umask trims the mode of a new file, and truncating an existing one
  // keeps its old mode.
  fs::permissions(path, perms);
}

// Returns the permission bits with the set-id and sticky bits, without the file type. A file that
// cannot be examined gives 0, which matches none of the modes expected here, so a missing file
// fails the comparison.
unsigned ModeOf(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// Sorted because directory iteration has no fixed order. Hidden names are listed too, so comparing
// against the exact list also reveals a leftover temporary file.
std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Waits for an asynchronous outcome, at most ten seconds.
bool WaitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The shell takes its paths as GBK bytes while the tests look at the disk through UTF-8 paths, so
// a Chinese name passes only if the shell converts it back.
std::string Gbk(const fs::path& path) { return Utf8ToGbk(path.string()); }

// GIO reads the XDG folders once per process, so the whole binary runs with its own
// home and XDG folders, and the recording opener is the default web browser there.
class PrivateDesktopEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the pattern must be a writable array and not a string
    // literal.
    char pattern[] = "/tmp/gamebox-shell-env.XXXXXX";
    root_ = ::mkdtemp(pattern);
    for (const char* sub : {"home", "data", "config", "cache"}) fs::create_directories(root_ / sub);
    ::setenv("HOME", (root_ / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
    ::unsetenv("XDG_CURRENT_DESKTOP");
    const std::string install = std::string("'") + GAMEBOX_SOURCE_DIR + "/tests/fixtures/recording-opener/install' '" +
                                (root_ / "data").string() + "' '" + (root_ / "config").string() + "'";
    // Kept instead of asserted, so a failed install stops only the test that needs the browser.
    opener_installed_ = std::system(install.c_str()) == 0;
  }
  void TearDown() override { fs::remove_all(root_); }

  static bool opener_installed_;

 private:
  fs::path root_;
};
bool PrivateDesktopEnvironment::opener_installed_ = false;

// The variable exists for its initializer alone: the environment has to be registered before
// RUN_ALL_TESTS, and static initialization does that. GoogleTest takes ownership of the object.
[[maybe_unused]] ::testing::Environment* const kDesktopEnvironment =
    ::testing::AddGlobalTestEnvironment(new PrivateDesktopEnvironment);

// GoogleTest builds a new fixture for each test, so every test has an empty root_ and its own
// shell. The shell is created with the fixture object, before SetUp, and therefore before a test
// changes a variable through ScopedEnv.
class LinuxShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/gamebox-shell.XXXXXX";
    root_ = ::mkdtemp(pattern);
    // The umask belongs to the whole process, so it is saved here and put back in TearDown. Fixing
    // it at 022 makes the expected modes independent of the caller: 0777 without 022 is 0755.
    old_umask_ = ::umask(022);
  }
  void TearDown() override {
    ::umask(old_umask_);
    fs::remove_all(root_);
  }

  fs::path root_;
  mode_t old_umask_ = 0;
  std::unique_ptr<Shell> shell_ = CreateShell();
};

TEST_F(LinuxShellTest, SpecialFoldersFollowTheXdgFoldersAndEndInASlash) {
  const fs::path home = root_ / "用户";  // a home outside GBK's ASCII part
  struct Case {
    const char* what;
    SpecialFolder folder;
    std::optional<std::string> data_home;  // XDG_DATA_HOME, unset when empty
    std::optional<std::string> user_dirs;  // $XDG_CONFIG_HOME/user-dirs.dirs
    std::string expected;
  };
  const std::string elsewhere = (root_ / "elsewhere").string();
  const std::vector<Case> cases = {
      {"data home set", SpecialFolder::AppData, elsewhere, std::nullopt, elsewhere + "/"},
      {"data home with its slash", SpecialFolder::AppData, elsewhere + "/", std::nullopt, elsewhere + "/"},
      {"data home unset", SpecialFolder::AppData, std::nullopt, std::nullopt, (home / ".local/share/").string()},
      {"relative data home is ignored", SpecialFolder::AppData, "rel/data", std::nullopt,
       (home / ".local/share/").string()},
      {"no user-dirs file", SpecialFolder::Desktop, std::nullopt, std::nullopt, (home / "Desktop/").string()},
      {"desktop under $HOME", SpecialFolder::Desktop, std::nullopt,
       "# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\nXDG_DESKTOP_DIR=\"$HOME/桌面\"\n",
       (home / "桌面/").string()},
      {"absolute desktop", SpecialFolder::Desktop, std::nullopt, "XDG_DESKTOP_DIR=\"" + elsewhere + "/desk\"\n",
       elsewhere + "/desk/"},
      {"unusable desktop line", SpecialFolder::Desktop, std::nullopt, "XDG_DESKTOP_DIR=\"relative/desk\"\n",
       (home / "Desktop/").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting from an empty config folder keeps a user-dirs.dirs written for one case from
    // deciding the next, which may expect the fallback to Desktop under the home.
    fs::remove_all(root_ / "config");
    fs::create_directories(root_ / "config");
    if (c.user_dirs) WriteText(root_ / "config" / "user-dirs.dirs", *c.user_dirs);
    // The shell already exists at this point, so the cases pass only if SpecialFolderPath reads
    // the variables when it is called.
    ScopedEnv home_env("HOME", home.c_str());
    ScopedEnv config_env("XDG_CONFIG_HOME", (root_ / "config").c_str());
    ScopedEnv data_env("XDG_DATA_HOME", c.data_home ? c.data_home->c_str() : nullptr);
    EXPECT_EQ(shell_->SpecialFolderPath(c.folder), Utf8ToGbk(c.expected));
  }
}

TEST_F(LinuxShellTest, CreateDirectoryMakesOnlyTheLastLevel) {
  const fs::path folder = root_ / "www.x.com游戏";
  shell_->CreateDirectory(Gbk(folder));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(ModeOf(folder), 0755u);
  shell_->CreateDirectory(Gbk(folder));  // already there: nothing happens
  EXPECT_TRUE(fs::is_directory(folder));

  shell_->CreateDirectory(Gbk(root_ / "missing" / "inner"));
  EXPECT_FALSE(fs::exists(root_ / "missing"));
}

TEST_F(LinuxShellTest, CopyReplacesTheDestinationAndKeepsTheRunBit) {
  // The old destination's 0600 is neither of these modes, so a copy that keeps the old file's mode
  // fails both rounds.
  for (const unsigned mode : {0755u, 0644u}) {
    SCOPED_TRACE(mode);
    fs::remove_all(root_ / "run");
    fs::create_directories(root_ / "run");
    const fs::path source = root_ / "run" / "example.exe";
    const fs::path destination = root_ / "run" / "example_2.0.exe";
    WriteText(source, "new image", fs::perms(mode));
    // The old text has 25 bytes and the new one 9, so overwriting without truncating would leave
    // 16 old bytes at the end.
    WriteText(destination, "an older and longer image", fs::perms(0600));

    shell_->CopyFile(Gbk(source), Gbk(destination));

    EXPECT_EQ(ReadText(destination), "new image");
    EXPECT_EQ(ModeOf(destination), mode);
    EXPECT_EQ(NamesIn(root_ / "run"), (std::vector<std::string>{"example.exe", "example_2.0.exe"}));
  }
}

TEST_F(LinuxShellTest, CopyReplacesAnExecutableThatIsRunning) {
  const fs::path running = root_ / "游戏_2.0.exe";
  // A real binary is needed: the kernel guards the image being executed, and for a script that
  // would be the interpreter, not this file.
  fs::copy_file("/bin/sleep", running);
  fs::permissions(running, fs::perms(0755));
  const fs::path source = root_ / "游戏.exe";
  WriteText(source, "#!/bin/sh\n", fs::perms(0755));

  pid_t child = 0;
  std::string program = running.string();
  std::string seconds = "30";
  char* argv[] = {program.data(), seconds.data(), nullptr};
  // posix_spawn returns once the program runs; writing into its image now fails
  // (ETXTBSY), only a rename replaces it.
  ASSERT_EQ(::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ), 0);

  shell_->CopyFile(Gbk(source), Gbk(running));

  EXPECT_EQ(ReadText(running), "#!/bin/sh\n");
  EXPECT_EQ(ModeOf(running), 0755u);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

TEST_F(LinuxShellTest, CopyLeavesTheFileAloneWhenSourceAndDestinationAreOne) {
  const fs::path file = root_ / "EXAMPLE.EXE";
  WriteText(file, "the only copy", fs::perms(0755));
  // The second spelling has an extra /./ in it, so comparing the path strings would not show that
  // both are one file. Opening the destination for truncation would then empty the source before
  // it is read.
  for (const fs::path& spelling : {file, root_ / "." / "EXAMPLE.EXE"}) {
    SCOPED_TRACE(spelling);
    shell_->CopyFile(Gbk(file), Gbk(spelling));
    EXPECT_EQ(ReadText(file), "the only copy");
    EXPECT_EQ(NamesIn(root_), std::vector<std::string>{"EXAMPLE.EXE"});
  }
}

TEST_F(LinuxShellTest, FailedCopyLeavesTheDestinationAndNoTemporaryFile) {
  const fs::path destination = root_ / "example_2.0.exe";
  WriteText(destination, "kept");
  // There is nothing to read, so the old destination survives only if it is left untouched until
  // the source has been opened.
  shell_->CopyFile(Gbk(root_ / "no-such.exe"), Gbk(destination));
  EXPECT_EQ(ReadText(destination), "kept");
  EXPECT_EQ(NamesIn(root_), std::vector<std::string>{"example_2.0.exe"});
}

TEST_F(LinuxShellTest, WriteFileCreatesAndTruncates) {
  const fs::path file = root_ / "访问www.x.com官方网站.html";
  const std::string content = "<meta http-equiv=refresh content='0;url=http://www.x.com'>";
  WriteText(file, std::string(200, 'x'));
  shell_->WriteFile(Gbk(file), content);
  EXPECT_EQ(ReadText(file), content);

  const fs::path fresh = root_ / "fresh.html";
  shell_->WriteFile(Gbk(fresh), "");
  EXPECT_TRUE(fs::exists(fresh));
  EXPECT_EQ(fs::file_size(fresh), 0u);
}

TEST_F(LinuxShellTest, SettingsFileIsForTheUserAloneWhateverWasThere) {
  const fs::path file = root_ / "www.x.com" / "gamebox.ini";
  fs::create_directories(file.parent_path());
  const std::string content = "SiteLookupHost=127.0.0.1:8080\nSigningKey=TestKey123\n";
  // Fresh; then over an older file anyone could read; the umask does not widen it.
  shell_->WriteSettingsFile(Gbk(file), content);
  EXPECT_EQ(ReadText(file), content);
  EXPECT_EQ(ModeOf(file), 0600u);
  // The old file is longer than the new content and readable by others. With the umask at 0
  // nothing trims a requested mode, so 0600 has to come from the shell itself.
  WriteText(file, std::string(300, 'x'), fs::perms(0644));
  ::umask(0);
  shell_->WriteSettingsFile(Gbk(file), content);
  EXPECT_EQ(ReadText(file), content);
  EXPECT_EQ(ModeOf(file), 0600u);
  EXPECT_EQ(NamesIn(file.parent_path()), std::vector<std::string>{"gamebox.ini"});  // no temporary file left

  // A folder that does not exist: nothing is written, and nothing is left anywhere.
  shell_->WriteSettingsFile(Gbk(root_ / "missing" / "gamebox.ini"), content);
  EXPECT_FALSE(fs::exists(root_ / "missing"));
}

// The newline is dropped and a final one adds no empty line, so "a\nb\n" and "a\nb" both give two
// lines.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(LinuxShellTest, ShortcutIsAnExecutableLauncherBesideTheLinkName) {
  const fs::path desktop = root_ / "桌面";
  fs::create_directories(desktop);
  const fs::path launcher = desktop / "www.x.com游戏盒子.desktop";
  WriteText(launcher, std::string(500, '#') + "\n", fs::perms(0600));  // an older launcher is replaced
  // The target is never created, so making a launcher must not depend on its existence. Its name
  // gathers a space, a double quote, a dollar sign and a percent sign, which the Exec line has to
  // carry through unharmed.
  const std::string target = root_.string() + "/my games/a\"b$c 100%.exe";

  shell_->CreateShortcut(Gbk(desktop / "www.x.com游戏盒子.lnk"), Utf8ToGbk(target), Utf8ToGbk("www.x.com盒子快捷方式"),
                         "gamebox-www.x.com");

  EXPECT_EQ(NamesIn(desktop), std::vector<std::string>{"www.x.com游戏盒子.desktop"});
  EXPECT_EQ(ModeOf(launcher), 0755u);
  const std::string validate =
      "desktop-file-validate '" + launcher.string() + "' >'" + (root_ / "validate.txt").string() + "' 2>&1";
  EXPECT_EQ(std::system(validate.c_str()), 0) << ReadText(root_ / "validate.txt");
  EXPECT_EQ(ReadText(root_ / "validate.txt"), "");
  const std::vector<std::string> lines = LinesOf(ReadText(launcher));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "[Desktop Entry]");
  // Inside the quotes " and $ take a backslash, which the key file doubles; % is doubled,
  // and a path holding it goes to a fixed shell line that runs its $0. The icon is the
  // menu entry's, by its name in the icon theme.
  for (const std::string& expected :
       {std::string("Type=Application"), std::string("Name=www.x.com游戏盒子"),
        std::string("Comment=www.x.com盒子快捷方式"), std::string("Terminal=false"),
        std::string("Icon=gamebox-www.x.com"),
        "Exec=/bin/sh -c \"exec \\\\\"\\\\$0\\\\\"\" \"" + root_.string() + "/my games/a\\\\\"b\\\\$c 100%%.exe\""}) {
    // Whole lines are compared. Followed through for the target, a"b$c becomes a\"b\$c inside the
    // quotes and a\\"b\\$c in the key file, while 100% becomes 100%%.
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
  }

  // Without an icon name the launcher names none.
  shell_->CreateShortcut(Gbk(desktop / "www.x.com游戏盒子.lnk"), Utf8ToGbk(target), Utf8ToGbk("www.x.com盒子快捷方式"),
                         "");
  const std::vector<std::string> plain = LinesOf(ReadText(launcher));
  EXPECT_TRUE(std::none_of(plain.begin(), plain.end(), [](const std::string& l) { return l.rfind("Icon=", 0) == 0; }));
  EXPECT_EQ(std::system(validate.c_str()), 0) << ReadText(root_ / "validate.txt");
}

// The first byte ends up the most significant: 00 00 00 40 in hex gives 64. The cast keeps bytes
// from 0x80 up from being sign-extended, and a string that ends early yields the bytes it has
// instead of being read past its end.
std::uint32_t BigEndianAt(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = at; i < at + 4 && i < bytes.size(); ++i)
    value = value << 8 | static_cast<unsigned char>(bytes[i]);
  return value;
}

TEST_F(LinuxShellTest, MenuEntryAndIconGoToTheDataFolderEvenWhenItIsNew) {
  const fs::path data = root_ / "fresh data";  // neither it nor applications/ exists yet
  ScopedEnv data_home("XDG_DATA_HOME", data.c_str());
  const std::string target = root_.string() + "/www.x.com/x_2.0.exe";
  MenuEntry entry{"gamebox-www.x.com", Utf8ToGbk("x游戏盒子"), Utf8ToGbk(target), Utf8ToGbk("www.x.com盒子快捷方式"),
                  ReadText(fs::path(GAMEBOX_SOURCE_DIR) / "ui/resources/art/program.ico")};
  // ReadText returns an empty string for a missing file, so this separates a wrong source folder
  // from a failure in the shell.
  ASSERT_FALSE(entry.icon_file.empty());
  shell_->AddToApplicationsMenu(entry);

  const fs::path menu_file = data / "applications" / "gamebox-www.x.com.desktop";
  ASSERT_TRUE(fs::exists(menu_file));
  const std::string validate =
      "desktop-file-validate '" + menu_file.string() + "' >'" + (root_ / "validate.txt").string() + "' 2>&1";
  EXPECT_EQ(std::system(validate.c_str()), 0) << ReadText(root_ / "validate.txt");
  EXPECT_EQ(ReadText(root_ / "validate.txt"), "");
  const std::vector<std::string> lines = LinesOf(ReadText(menu_file));
  // This target has no percent sign, so Exec names it directly in quotes and the /bin/sh form of
  // the shortcut test is not used.
  for (const std::string& expected :
       {std::string("Type=Application"), std::string("Name=x游戏盒子"), std::string("Comment=www.x.com盒子快捷方式"),
        std::string("Icon=gamebox-www.x.com"), "Exec=\"" + target + "\""}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
  }
  // The icon the entry names, in the user's hicolor theme: a 64 x 64 PNG.
  const std::string png = ReadText(data / "icons/hicolor/64x64/apps/gamebox-www.x.com.png");
  // The checks below read up to byte 24: 8 of signature, 4 of chunk length, 4 of chunk type, then
  // 4 each for width and height.
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  EXPECT_EQ(BigEndianAt(png, 16), 64u);
  EXPECT_EQ(BigEndianAt(png, 20), 64u);

  // A second site has files of its own; an icon that cannot be read leaves the entry without one.
  entry.id = "gamebox-www.y.com";
  entry.icon_file = "not an icon";
  shell_->AddToApplicationsMenu(entry);
  EXPECT_EQ(NamesIn(data / "applications"),
            (std::vector<std::string>{"gamebox-www.x.com.desktop", "gamebox-www.y.com.desktop"}));
  const std::vector<std::string> second = LinesOf(ReadText(data / "applications" / "gamebox-www.y.com.desktop"));
  EXPECT_TRUE(
      std::none_of(second.begin(), second.end(), [](const std::string& l) { return l.rfind("Icon=", 0) == 0; }));
  EXPECT_FALSE(fs::exists(data / "icons/hicolor/64x64/apps/gamebox-www.y.com.png"));
}

// The desktop's own launcher reader (GIO, as `gio launch` and the file managers use it)
// starts the right file whatever the data folder's path holds: the characters a quoted
// launcher argument escapes, the field-code sign "%" alone, doubled or before a field
// code's letter, "=", quotes of both kinds, non-ASCII letters.
TEST_F(LinuxShellTest, ShortcutStartsItsTargetWhateverCharactersThePathHolds) {
  const std::vector<std::string> folder_names = {
      "plain",
      "my \"games\" $HOME `id` back\\slash",
      "100%",
      "%",
      "%%",
      "%u %f %U %F %i %c %k",
      "50% off %%d$x",
      "a=b 'single' \\\" \\$",
      "游戏 %盒子",
      "tab\there;semi&amp|pipe#hash~",
  };
  for (std::size_t i = 0; i < folder_names.size(); ++i) {
    const fs::path folder = root_ / ("case" + std::to_string(i)) / folder_names[i];
    fs::create_directories(folder);
    // Odd cases put a percent sign in the file name as well, so case 1 has it there and not in the
    // folder, while case 0 has none in either.
    const fs::path target = folder / (i % 2 ? "example 100%_2.0.exe" : "example_2.0.exe");
    const fs::path started = root_ / ("started" + std::to_string(i));
    // The script reports how it was started: its $0 on one line and the number of its arguments on
    // the next. The path of the report has no special characters, so the single quotes hold it.
    WriteText(target, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$#\" > '" + started.string() + "'\n", fs::perms(0755));
    const fs::path link = root_ / ("case" + std::to_string(i)) / "www.x.com游戏盒子.lnk";

    shell_->CreateShortcut(Gbk(link), Gbk(target), Utf8ToGbk("www.x.com盒子快捷方式"), "gamebox-www.x.com");

    std::string gio = "gio";
    std::string launch = "launch";
    std::string launcher = (root_ / ("case" + std::to_string(i)) / "www.x.com游戏盒子.desktop").string();
    char* argv[] = {gio.data(), launch.data(), launcher.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawnp(&child, "gio", nullptr, nullptr, argv, environ), 0);
    // This status speaks for gio alone. The target runs as a process of its own and may write its
    // report later, hence the wait below.
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << folder_names[i];
    // The program itself ran, with its own path and no argument.
    EXPECT_TRUE(WaitFor([&] { return LinesOf(ReadText(started)).size() == 2; })) << folder_names[i];
    EXPECT_EQ(ReadText(started), target.string() + "\n0\n") << folder_names[i];
  }
}

TEST_F(LinuxShellTest, WebAddressesReachTheDefaultBrowserUnchanged) {
  ASSERT_TRUE(PrivateDesktopEnvironment::opener_installed_) << "tests/fixtures/recording-opener/install failed";
  const fs::path log = root_ / "opened.log";
  // The opener inherits this variable and finds its log through it, so it has to be set before the
  // first address is opened.
  ScopedEnv log_env("GAMEBOX_OPENED_LOG", log.c_str());
  std::vector<std::string> addresses = {
      "http://www.x.com/a", "https://www.x.com/pay?id=1&next=/b", "ftp://files.x.com/client.zip",
      "http://www.x.com/a?b=$(touch x)&c='d';e`f`",  // no shell may read this
  };
  for (const std::string& address : addresses) EXPECT_TRUE(shell_->OpenWebAddress(address)) << address;

  // Each address starts its own handler, so the lines may come in any order.
  ASSERT_TRUE(WaitFor([&] { return LinesOf(ReadText(log)).size() >= addresses.size(); }));
  // The wait accepts more lines than addresses, so a duplicate shows up in the comparison below
  // instead of in a timeout. Sorting both lists drops the order but keeps duplicates.
  std::vector<std::string> opened = LinesOf(ReadText(log));
  std::sort(opened.begin(), opened.end());
  std::sort(addresses.begin(), addresses.end());
  EXPECT_EQ(opened, addresses);
}

}  // namespace
}  // namespace gamebox::platform::linux_
