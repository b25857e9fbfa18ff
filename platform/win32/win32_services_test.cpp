/*
 * Checks the Windows services against the real system: text conversion, MD5, the browser command
 * line, files and shortcuts, folders, settings, a refused connection and the mixer. The file tests
 * work in a temporary folder that is emptied before and after each one. The settings tests change
 * this process's own environment and must leave it without their variables, since the tests that
 * follow share it.
 */
#include <windows.h>

#include <objbase.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/win32/undef_windows_macros.h"

#include "platform/codepage.h"
#include "platform/digest.h"
#include "platform/settings.h"
#include "platform/win32/win32_services.h"

namespace gamebox::platform::win32 {
namespace {

TEST(Win32Codepage, GbkUtf8AndWideAgree) {
  // Four characters: two bytes each in GBK, three each in UTF-8. The escapes keep the test
  // independent of the source file's encoding.
  const std::string gbk = "\xD3\xCE\xCF\xB7\xBA\xD0\xD7\xD3";  // 游戏盒子
  const std::string utf8 = "\xE6\xB8\xB8\xE6\x88\x8F\xE7\x9B\x92\xE5\xAD\x90";
  EXPECT_EQ(GbkToUtf8(gbk), utf8);
  EXPECT_EQ(Utf8ToGbk(utf8), gbk);
  EXPECT_EQ(GbkToWide(gbk), L"\u6E38\u620F\u76D2\u5B50");
  EXPECT_EQ(WideToGbk(GbkToWide("abc" + gbk)), "abc" + gbk);
  // A character GBK lacks becomes "?".
  EXPECT_EQ(WideToGbk(L"a\u263Ab"), "a?b");
  EXPECT_EQ(GbkToUtf8(""), "");
}

TEST(Win32Digest, Rfc1321Vectors) {
  auto hex = [](const Md5Digest& d) {
    std::string out;
    for (auto b : d) {
      const char* digits = "0123456789abcdef";
      // High half first: the byte 0xd4 becomes "d" and then "4".
      out += digits[b >> 4];
      out += digits[b & 15];
    }
    return out;
  };
  EXPECT_EQ(hex(Md5("")), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(hex(Md5("abc")), "900150983cd24fb0d6963f7d28e17f72");
  // 80 characters are more than one 64-byte MD5 block, so this vector also covers carrying state
  // from block to block.
  EXPECT_EQ(hex(Md5("12345678901234567890123456789012345678901234567890123456789012345678901234567890")),
            "57edf4a22be3c955ac49da2e2107b67a");
}

// Where a "%1" is cut, two spaces are expected: the one that stood before it and the one always
// added. Without a "%1" there is only the added one. Whatever followed the placeholder, such as
// -x, is gone.
TEST(Win32BrowserFallback, CutsAtPercentOneAndQuotesTheAddress) {
  struct Case {
    const wchar_t* registered;
    const wchar_t* expected;
  } cases[] = {
      {L"\"C:\\B\\b.exe\" -nohome \"%1\" -x", L"\"C:\\B\\b.exe\" -nohome  \"http://a/b?c=1&d=2\""},
      {L"C:\\B\\b.exe %1 -x", L"C:\\B\\b.exe  \"http://a/b?c=1&d=2\""},
      {L"C:\\B\\b.exe", L"C:\\B\\b.exe \"http://a/b?c=1&d=2\""},
      // The quoted form wins over an earlier bare one only when it is first: first quoted.
      {L"b.exe \"%1\" %1", L"b.exe  \"http://a/b?c=1&d=2\""},
  };
  for (const auto& c : cases) {
    const auto line = BrowserCommandLine(c.registered, L"http://a/b?c=1&d=2");
    ASSERT_TRUE(line.has_value()) << WideToGbk(c.registered);
    EXPECT_EQ(*line, c.expected) << WideToGbk(c.registered);
  }
  EXPECT_FALSE(BrowserCommandLine(L"b.exe %1", L"http://a/\" --evil").has_value());
}

class Win32ShellFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Creating a shortcut needs COM on this thread; TearDown makes the matching call.
    CoInitialize(nullptr);
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder_ = std::filesystem::path(temp) / L"gamebox-shell-test";
    // Clears what an interrupted earlier run may have left, so each test starts from an empty
    // folder.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    std::filesystem::remove_all(folder_);
    CoUninitialize();
  }
  std::string Gbk(const std::filesystem::path& p) { return WideToGbk(p.wstring()); }
  static std::string Read(const std::filesystem::path& p) {
    // Binary mode keeps "\r\n" as two bytes, so the comparisons are byte for byte. A missing file
    // reads as empty text.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path folder_;
};

TEST_F(Win32ShellFiles, DirectoryCopyWriteAndShortcutUnderAChineseName) {
  auto shell = CreateShell();
  const auto site = folder_ / L"\u6E38\u620F";  // a GBK-only folder name
  shell->CreateDirectory(Gbk(site));
  ASSERT_TRUE(std::filesystem::is_directory(site));

  shell->WriteFile(Gbk(site / L"a.htm"), "first, longer content");
  // The second text is shorter on purpose: without truncation the tail of the first would still be
  // there.
  shell->WriteFile(Gbk(site / L"a.htm"), "second");  // truncates
  EXPECT_EQ(Read(site / L"a.htm"), "second");

  shell->WriteFile(Gbk(site / L"b.htm"), "old");
  shell->CopyFile(Gbk(site / L"a.htm"), Gbk(site / L"b.htm"));  // replaces
  EXPECT_EQ(Read(site / L"b.htm"), "second");

  const auto link = site / L"\u6E38\u620F.lnk";
  shell->CreateShortcut(Gbk(link), Gbk(site / L"a.htm"), "\xD3\xCE\xCF\xB7", "gamebox-www.x.com");
  ASSERT_TRUE(std::filesystem::exists(link));
  // The file starts with its header's size, 0x4C, as a little-endian 32-bit number. The length 4
  // is spelled out because the text holds null bytes.
  EXPECT_EQ(Read(link).substr(0, 4), std::string("\x4C\0\0\0", 4));  // a shell link header
}

TEST_F(Win32ShellFiles, SettingsFileIsWrittenWholeAndReadsBack) {
  auto shell = CreateShell();
  const auto file = folder_ / L"\u6E38\u620F" / L"gamebox.ini";
  std::filesystem::create_directories(file.parent_path());
  // The new content is 54 bytes, so any of the 300 left over would show in the comparison below.
  shell->WriteFile(Gbk(file), std::string(300, 'x'));  // an older, longer file is replaced
  const std::string content = "SiteLookupHost=127.0.0.1:8080\r\nSigningKey=TestKey123\r\n";
  shell->WriteSettingsFile(Gbk(file), content);
  EXPECT_EQ(Read(file), content);
  const auto values = ParseSettingsText(Read(file));
  EXPECT_EQ(values.at("SiteLookupHost"), "127.0.0.1:8080");
  EXPECT_EQ(values.at("SigningKey"), "TestKey123");
  // A folder that does not exist: nothing is made.
  shell->WriteSettingsFile(Gbk(folder_ / L"missing" / L"gamebox.ini"), content);
  EXPECT_FALSE(std::filesystem::exists(folder_ / L"missing"));
}

TEST(Win32Folders, SpecialFoldersEndInTheSeparator) {
  auto shell = CreateShell();
  for (auto folder : {SpecialFolder::AppData, SpecialFolder::Desktop}) {
    const auto path = shell->SpecialFolderPath(folder);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), '\\');
    // Asks the file system as well, so a well-formed path to a folder that is not there fails.
    EXPECT_TRUE(std::filesystem::is_directory(GbkToWide(path)));
  }
}

TEST(Win32Process, ExecutablePathIsThisTestProgram) {
  auto process = CreateProcessInfo();
  const auto path = process->ExecutablePath();
  // Tied to the name of the built test program: renaming that program means changing this text.
  EXPECT_NE(path.find("platform_win32_tests.exe"), std::string::npos) << path;
  EXPECT_EQ(process->PathSeparator(), '\\');
}

TEST(Win32Settings, EnvironmentWins) {
  SetEnvironmentVariableW(L"GAMEBOX_SITE_LOOKUP_HOST", L"127.0.0.1:8080");
  SetEnvironmentVariableW(L"GAMEBOX_SIGNING_KEY", L"abcdefghij");
  const auto settings = CreateSettingsSource()->Load();
  EXPECT_EQ(settings.site_lookup_host, "127.0.0.1:8080");
  EXPECT_EQ(settings.signing_key, "abcdefghij");
  // Passing null removes the variable, so the tests after this one do not see it.
  SetEnvironmentVariableW(L"GAMEBOX_SITE_LOOKUP_HOST", nullptr);
  SetEnvironmentVariableW(L"GAMEBOX_SIGNING_KEY", nullptr);
}

// The key is read once and leaves the process environment and the C runtime's copies,
// so no child started later sees it.
TEST(Win32Settings, LoadingTakesTheKeyOutOfTheEnvironment) {
  _putenv("GAMEBOX_SIGNING_KEY=abcdefghij");  // sets the process environment too
  EXPECT_EQ(CreateSettingsSource()->Load().signing_key, "abcdefghij");
  wchar_t buffer[64];
  // The process environment and the C runtime's wide and narrow copies are separate stores, so
  // each is asked on its own.
  EXPECT_EQ(GetEnvironmentVariableW(L"GAMEBOX_SIGNING_KEY", buffer, 64), 0u);
  EXPECT_EQ(_wgetenv(L"GAMEBOX_SIGNING_KEY"), nullptr);
  EXPECT_EQ(std::getenv("GAMEBOX_SIGNING_KEY"), nullptr);
}

TEST(Win32Settings, GameWebGLFromTheEnvironment) {
  SetEnvironmentVariableW(L"GAMEBOX_GAME_WEBGL", L"off");
  EXPECT_EQ(CreateSettingsSource()->Load().game_webgl, "off");
  SetEnvironmentVariableW(L"GAMEBOX_GAME_WEBGL", nullptr);
  // With the variable gone, Load falls back to the settings files, so this holds only where no
  // gamebox.ini beside the test program or in the user's folder sets GameWebGL.
  EXPECT_EQ(CreateSettingsSource()->Load().game_webgl, "");
}

TEST(Win32Http, UnreachableHostGivesEmptyBytes) {
  // Port 9 on loopback: refused at once.
  const HttpReply reply = CreateHttpClient()->Get("http://127.0.0.1:9/api/mysite.asp?site=a");
  // Status 0 stands for no HTTP answer at all, as opposed to an error status sent by a server.
  EXPECT_EQ(reply.status, 0);
  EXPECT_EQ(reply.body, "");
}

// Needs an output device: tools/build-windows gives Wine a null ALSA output and sets
// GAMEBOX_EXPECT_MIXER; elsewhere a machine without a mixer skips it.
TEST(Win32Mixer, MuteReachesTheSpeakersLine) {
  auto binding = CreateMixer()->BindMasterMute();
  if (!binding) {
    // With no buffer the call returns the size it would need, so anything above zero means the
    // variable is set.
    if (GetEnvironmentVariableW(L"GAMEBOX_EXPECT_MIXER", nullptr, 0) > 0) FAIL() << "no mixer binding";
    GTEST_SKIP() << "no mixer with a speakers mute here";
  }
  // A second binding opens the mixer afresh: what it reads is the system's state, not the first one's.
  auto reader = CreateMixer()->BindMasterMute();
  ASSERT_NE(reader, nullptr);
  binding->SetMute(true);
  EXPECT_EQ(reader->IsMuted(), true);
  EXPECT_EQ(binding->IsMuted(), true);
  // Unmuting comes last, so the test leaves the speakers on, whatever their state was before.
  binding->SetMute(false);
  EXPECT_EQ(reader->IsMuted(), false);
  EXPECT_EQ(binding->IsMuted(), false);
}

}  // namespace
}  // namespace gamebox::platform::win32
