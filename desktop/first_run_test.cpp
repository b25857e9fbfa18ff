/*
 * Checks the first-run offer at two levels: the helpers that build paths, page text and settings
 * text and vet a host are called directly with literal strings, then the whole offer runs on an
 * in-memory shell and message-box backend. In the whole-offer tests a site name is turned into
 * site values, the queued answer decides the question, and the shell's log and stored files show
 * which steps ran and in what order. Answers have to be queued before the offer is made. The table
 * of hostile site names is shared by both levels, so a name the host check refuses is also shown
 * to stop the offer.
 */
#include "desktop/first_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/memory/fake_services.h"
#include "text/system_texts.h"
#include "ui/backends/memory/memory_backend.h"
#include "ui/resources/resources.h"

namespace gamebox::desktop {
namespace {

using text::Gbk;

// An installed copy is named with "_" and the version, as in example_2.0.exe, so the underscore is
// what keeps a copy from offering to install itself again.
TEST(ShouldOfferShortcut, OnlyNamesWithoutAnUnderscore) {
  struct Case {
    std::string exe_name;
    bool offer;
  };
  const std::vector<Case> cases = {
      {"example.exe", true},
      {"example_2.0.exe", false},
      {"_example.exe", false},
      {"EXAMPLE.EXE", true},
      // A two-byte character whose trail byte is the byte of "_" is no underscore.
      {"\x81\x5F.exe", true},
      {Gbk("游戏盒子") + "_2.0.exe", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ShouldOfferShortcut(c.exe_name), c.offer) << c.exe_name;
}

TEST(InstallPaths, WorkedExample) {
  // The two system folders are passed with a trailing separator because the host is joined
  // straight onto them, while the run directory has none and gets one added before the program's
  // name.
  const InstallPathSet p =
      InstallPaths("D:\\Games", "example.exe", "A:\\App\\", "B:\\Desk\\", "www.example.com", "2.0");
  EXPECT_EQ(p.source_path, "D:\\Games\\example.exe");
  EXPECT_EQ(p.install_folder, "A:\\App\\www.example.com");
  // The name comes from replacing ".exe" with "_2.0.exe", so example.exe becomes example_2.0.exe.
  EXPECT_EQ(p.installed_copy_path, "A:\\App\\www.example.com\\example_2.0.exe");
  EXPECT_EQ(p.shortcut_path, "B:\\Desk\\www.example.com" + Gbk("游戏盒子.lnk"));
  EXPECT_EQ(p.shortcut_description, "www.example.com" + Gbk("盒子快捷方式"));
  EXPECT_EQ(p.home_page_file, "A:\\App\\www.example.com\\" + Gbk("访问") + "www.example.com" + Gbk("官方网站.html"));
}

// The replacement runs over the joined path rather than the file name alone, and it compares case
// exactly. Both effects are pinned here because the settings file's folder is derived from the
// resulting path.
TEST(InstallPaths, ExeReplacementIsExactAndCoversTheWholePath) {
  // Upper case stays; an ".exe" inside the host is replaced as well, the folder is not.
  EXPECT_EQ(InstallPaths("C:", "EXAMPLE.EXE", "A\\", "B\\", "www.example.com", "2.0").installed_copy_path,
            "A\\www.example.com\\EXAMPLE.EXE");
  const InstallPathSet in_host = InstallPaths("C:", "example.exe", "A\\", "B\\", "www.a.exe.com", "2.0");
  EXPECT_EQ(in_host.installed_copy_path, "A\\www.a_2.0.exe.com\\example_2.0.exe");
  EXPECT_EQ(in_host.install_folder, "A\\www.a.exe.com");
  // A root-folder executable and the platform's own separator.
  EXPECT_EQ(InstallPaths("C:", "example.exe", "", "", "h", "2.0").source_path, "C:\\example.exe");
  const InstallPathSet slash = InstallPaths("/opt/games", "example.exe", "/home/p/.local/share/", "/home/p/Desktop/",
                                            "www.example.com", "2.0", '/');
  EXPECT_EQ(slash.source_path, "/opt/games/example.exe");
  EXPECT_EQ(slash.installed_copy_path, "/home/p/.local/share/www.example.com/example_2.0.exe");
  EXPECT_EQ(slash.home_page_file,
            "/home/p/.local/share/www.example.com/" + Gbk("访问") + "www.example.com" + Gbk("官方网站.html"));
}

TEST(HomePageContent, PlainHostIsTheSixtyFourByteRedirect) {
  const std::string content = HomePageContent("www.example.com");
  EXPECT_EQ(content, "<meta http-equiv=refresh content='0;url=http://www.example.com'>");
  EXPECT_EQ(content.size(), 64u);
}

TEST(HomePageContent, MarkupCharactersAreEscaped) {
  // The address sits in a single-quoted attribute, so a raw apostrophe in the host would end it
  // early; that is why the apostrophe is escaped along with the other markup characters.
  EXPECT_EQ(HomePageContent("www.a&b'c\"<d>.com"),
            "<meta http-equiv=refresh content='0;url=http://www.a&amp;b&#39;c&quot;&lt;d&gt;.com'>");
  // A two-byte character passes whole; a lead byte before a quote or a bracket is no
  // character, and a browser would read that byte as markup, so it is escaped.
  EXPECT_EQ(HomePageContent("www.\x81\x5C\xB0\xA1.com"),
            "<meta http-equiv=refresh content='0;url=http://www.\x81\x5C\xB0\xA1.com'>");
  // 0x27 and 0x22 lie below 0x40, the lowest trail byte, so 0x81 and 0xE4 do not absorb the quotes
  // after them. The high bytes themselves stay as they are; just the markup characters are
  // replaced.
  EXPECT_EQ(HomePageContent("www.\x81\x27><b\xE4\x22\xFF.com"),
            "<meta http-equiv=refresh content='0;url=http://www.\x81&#39;&gt;&lt;b\xE4&quot;\xFF.com'>");
}

// The settings path is cut from the finished copy path, not built from the install folder, so that
// it follows the copy wherever the ".exe" replacement puts it.
TEST(InstallPaths, TheSettingsFileIsBesideTheCopy) {
  EXPECT_EQ(InstallPaths("D:\\Games", "example.exe", "A:\\App\\", "", "www.example.com", "2.0").settings_file,
            "A:\\App\\www.example.com\\gamebox.ini");
  // The copy's folder, not the install folder, when the host holds ".exe".
  EXPECT_EQ(InstallPaths("C:", "example.exe", "A\\", "", "www.a.exe.com", "2.0").settings_file,
            "A\\www.a_2.0.exe.com\\gamebox.ini");
  EXPECT_EQ(
      InstallPaths("/opt", "example.exe", "/home/p/.local/share/", "", "www.example.com", "2.0", '/').settings_file,
      "/home/p/.local/share/www.example.com/gamebox.ini");
  EXPECT_EQ(InstallPaths("C:", "example.exe", "", "", "www.example.com", "2.0").settings_file,
            "www.example.com\\gamebox.ini");
}

TEST(SettingsFileContent, OnlyTheSetValuesEachOnItsLine) {
  struct Case {
    platform::Settings settings;
    std::string line_end;
    std::string content;
  };
  // The three strings are, in order, the lookup host, the signing key and the WebGL setting. An
  // empty one produces no line at all rather than a key with nothing after "=".
  const std::vector<Case> cases = {
      {{"lookup.test:8080", "0123456789", ""}, "\n", "SiteLookupHost=lookup.test:8080\nSigningKey=0123456789\n"},
      {{"lookup.test", "0123456789", "off"},
       "\r\n",
       "SiteLookupHost=lookup.test\r\nSigningKey=0123456789\r\nGameWebGL=off\r\n"},
      {{"", "0123456789", ""}, "\n", "SigningKey=0123456789\n"},
      {{"lookup.test", "", "on"}, "\n", "SiteLookupHost=lookup.test\nGameWebGL=on\n"},
      {{"", "", ""}, "\n", ""},
      // A line break would smuggle in a line of its own: that value stays out.
      {{"lookup.test\nSigningKey=evil", "0123456789", "auto\r"}, "\n", "SigningKey=0123456789\n"},
  };
  for (const Case& c : cases) {
    const std::string content = SettingsFileContent(c.settings, c.line_end);
    EXPECT_EQ(content, c.content);
    // What is written reads back as the same settings.
    const std::map<std::string, std::string> settings_by_key = {{"SiteLookupHost", c.settings.site_lookup_host},
                                                                {"SigningKey", c.settings.signing_key},
                                                                {"GameWebGL", c.settings.game_webgl}};
    const auto values = platform::ParseSettingsText(content);
    // No value in the table contains "=", so the count of "=" is the count of lines written, and a
    // line lost or added by the reader shows up here.
    EXPECT_EQ(values.size(), static_cast<std::size_t>(std::count(content.begin(), content.end(), '=')));
    // Values left out for a line break are absent from the parsed result and so are not compared.
    // A key outside the three makes at() throw, which fails the test.
    for (const auto& [key, value] : values) EXPECT_EQ(value, settings_by_key.at(key)) << key;
  }
}

TEST(IsSafeHostForPaths, RejectsWhatCouldMoveTheFiles) {
  struct Case {
    std::string host;
    bool safe;
  };
  const std::vector<Case> cases = {
      {"www.example.com", true},  {"www." + Gbk("游戏") + ".com", true},
      {"www.a&b.com", true},      {"www.\x81\x5C.com", true},  // trail byte 0x5C is not a separator
      {"www.abc\r\n.com", false}, {"www.\t.com", false},
      {"www...com", false},       {"www.a/b.com", false},
      {"www.a\\b.com", false},    {"www.c:.com", false},
      {"www.a*.com", false},      {"www.a?.com", false},
      {"www.a|b.com", false},     {"www.a\"b.com", false},
      {"www.<a>.com", false},     {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSafeHostForPaths(c.host), c.safe) << c.host;
}

// Site names whose high bytes a two-byte-aware scan takes as the lead of a character,
// but that the conversion to the platform's path text reads on their own (0x80 is "€"
// in the system's code page; 0xFF, and a lead byte before a byte below 0x40, start no
// character): the byte after them is a real separator or dot there. A lead byte at the
// end of the host would swallow the separator that follows it in every path.
const std::vector<std::string> kSiteNamesHidingPathSyntax = {
    "ab\x80/cd", "ab\x80\\cd", "ab\x80..cd", "ab\x80:cd", "ab\xFF/cd",         "ab\xFF\\cd",
    "\xFF..",    "ab\x81/cd",  "ab\xFE/cd",  "\x80/..",   "ab\x81\x7C\x81/cd",
};
// The check appends "\" before converting. In the last host 0xD3 0xCE is a whole character, but
// 0xCF pairs with the appended 0x5C, so the converted text no longer ends in a separator and the
// host is refused.
const std::vector<std::string> kHostsEndingInALeadByte = {"www.ab\x81", "www.ab\xFE", "www.\xD3\xCE\xCF"};

TEST(IsSafeHostForPaths, LoneHighBytesHideNoSeparator) {
  for (const std::string& name : kSiteNamesHidingPathSyntax) {
    // Take "ab\x80/cd": the byte-wise scan skips "/" as the trail byte of 0x80 and finds nothing
    // wrong. The second scan, over the converted text, meets a real "/" and refuses it.
    EXPECT_FALSE(IsSafeHostForPaths("www." + name + ".com")) << name;
  }
  for (const std::string& host : kHostsEndingInALeadByte) EXPECT_FALSE(IsSafeHostForPaths(host)) << host;
  // Whole two-byte characters still pass, whatever their trail byte.
  for (const char* host : {"www.\x81\x5C.com", "www.\xD3\xCE\xCF\xB7.com", "www.\x81\x7C\x81\x2F\x81\x40.com"}) {
    // The first two hosts must pass and the third must not: 0x81 0x7C is a character, but 0x2F is
    // too low to be a trail byte, so it stays a real "/". The string_view makes the comparison one
    // of text, not of pointers.
    EXPECT_EQ(IsSafeHostForPaths(host), std::string_view(host) != "www.\x81\x7C\x81\x2F\x81\x40.com") << host;
  }
}

// The offer as the lobby runs it, on the in-memory platform.
class OfferTest : public ::testing::Test {
 protected:
  void Offer(const std::string& site_name) {
    desktop::OfferDesktopShortcut(portal::DeriveSiteValues(site_name), windows, fake.services);
  }
  // These repeat the folders the fake shell reports unless a test replaces them, trailing
  // separator included.
  const std::string appdata = "C:\\Users\\p\\AppData\\Roaming\\";
  const std::string desk = "C:\\Users\\p\\Desktop\\";

  ui::memory::MemoryBackend backend;
  platform::memory::FakeServices fake;
  // Built from the backend and the fake shell, so it has to be declared after both: members are
  // initialised in declaration order.
  ui::Windows windows{backend, fake.shell};
};

TEST_F(OfferTest, InstalledCopySkipsSilently) {
  fake.process.path = "D:\\Games\\example_2.0.exe";
  Offer("example");
  EXPECT_TRUE(backend.message_boxes().empty());
  // An empty log means that not even a folder was looked up, since lookups are logged too.
  EXPECT_TRUE(fake.shell.log.empty());
}

TEST_F(OfferTest, ConfirmedWritesCopyShortcutAndHomePage) {
  fake.process.path = "D:\\Games\\example.exe";
  backend.AnswerNextMessageBoxes({ui::MessageBoxAnswer::Ok});
  Offer("example");

  // A fatal check, because the lines after it index the first box.
  ASSERT_EQ(backend.message_boxes().size(), 1u);
  EXPECT_EQ(backend.message_boxes()[0].text,
            Gbk("是否在桌面创建快捷方式方便启动\r\n>>快捷方式可以帮你快速找到运行程序"));
  EXPECT_EQ(backend.message_boxes()[0].caption, Gbk("信息："));
  EXPECT_EQ(backend.message_boxes()[0].kind, ui::MessageBoxKind::Confirm);

  const std::string folder = appdata + "www.example.com";
  const std::string copy = folder + "\\example_2.0.exe";
  const std::string shortcut = desk + "www.example.com" + Gbk("游戏盒子.lnk");
  const std::string home = folder + "\\" + Gbk("访问") + "www.example.com" + Gbk("官方网站.html");
  const std::string settings = folder + "\\gamebox.ini";
  // The application-data folder is read four times: for the copy's path, the new folder, the
  // settings file and the home page. The copy, shortcut and menu steps reuse the path already
  // built, so no such read precedes them. Reordering steps in the offer changes this list.
  const std::vector<std::string> expected = {
      "folder appdata",
      "folder appdata",
      "mkdir " + folder,
      "copy D:\\Games\\example.exe -> " + copy,
      "folder appdata",
      "settings " + settings,
      "folder desktop",
      "shortcut " + shortcut,
      "menu gamebox-www.example.com",
      "folder appdata",
      "write " + home,
  };
  EXPECT_EQ(fake.shell.log, expected);
  ASSERT_EQ(fake.shell.shortcuts.size(), 1u);
  EXPECT_EQ(fake.shell.shortcuts[0].target, copy);
  EXPECT_EQ(fake.shell.shortcuts[0].description, "www.example.com" + Gbk("盒子快捷方式"));
  // The launcher names the icon the menu entry installs.
  EXPECT_EQ(fake.shell.shortcuts[0].icon_name, "gamebox-www.example.com");
  ASSERT_EQ(fake.shell.files.count(home), 1u);
  EXPECT_EQ(fake.shell.files[home].size(), 64u);
  EXPECT_EQ(fake.shell.files[home], HomePageContent("www.example.com"));
  // The applications menu starts the copy too, with the program icon, named after the host.
  ASSERT_EQ(fake.shell.menu_entries.size(), 1u);
  const platform::MenuEntry& menu = fake.shell.menu_entries[0];
  EXPECT_EQ(menu.id, "gamebox-www.example.com");
  EXPECT_EQ(menu.title, Gbk("example游戏盒子"));
  EXPECT_EQ(menu.target, copy);
  EXPECT_EQ(menu.description, "www.example.com" + Gbk("盒子快捷方式"));
  const std::span<const std::uint8_t> icon = ui::ProgramIconBytes();
  // Without this, the comparison below would also hold if both icons were empty.
  EXPECT_FALSE(icon.empty());
  EXPECT_EQ(menu.icon_file, std::string(icon.begin(), icon.end()));
  // The copy gets this run's settings beside it, written privately and never as a plain file.
  ASSERT_EQ(fake.shell.settings_files.count(settings), 1u);
  // Lines end in "\r\n" because the path separator is "\". The fake's default settings leave WebGL
  // unset, so it has no line.
  EXPECT_EQ(fake.shell.settings_files[settings], "SiteLookupHost=lookup.test\r\nSigningKey=0123456789\r\n");
  EXPECT_EQ(fake.shell.files.count(settings), 0u);
}

TEST_F(OfferTest, UpperCaseExtensionAndRootFolder) {
  fake.process.path = "C:\\EXAMPLE.EXE";
  backend.AnswerNextMessageBoxes({ui::MessageBoxAnswer::Ok});
  Offer("example");
  ASSERT_EQ(fake.shell.copies.size(), 1u);
  EXPECT_EQ(fake.shell.copies[0].first, "C:\\EXAMPLE.EXE");
  EXPECT_EQ(fake.shell.copies[0].second, appdata + "www.example.com\\EXAMPLE.EXE");
}

TEST_F(OfferTest, ExeInsideTheHostIsReplacedToo) {
  fake.process.path = "D:\\Games\\example.exe";
  backend.AnswerNextMessageBoxes({ui::MessageBoxAnswer::Ok});
  Offer("a.exe");
  ASSERT_EQ(fake.shell.copies.size(), 1u);
  EXPECT_EQ(fake.shell.copies[0].second, appdata + "www.a_2.0.exe.com\\example_2.0.exe");
  ASSERT_EQ(fake.shell.shortcuts.size(), 1u);
  // The shortcut is given the same path string as the copy step, so it points at the copy even
  // when the host part was altered.
  EXPECT_EQ(fake.shell.shortcuts[0].target, fake.shell.copies[0].second);
}

TEST_F(OfferTest, AHostHidingASeparatorMakesNoQuestionAndNoFile) {
  for (const std::string& name : kSiteNamesHidingPathSyntax) {
    fake.process.path = "D:\\Games\\example.exe";
    // Ok is queued so that a question asked by mistake would be confirmed and leave files behind,
    // instead of passing unnoticed.
    backend.AnswerNextMessageBoxes({ui::MessageBoxAnswer::Ok});
    const std::size_t questions = backend.message_boxes().size();
    Offer(name);
    EXPECT_EQ(backend.message_boxes().size(), questions) << name;
    EXPECT_FALSE(fake.shell.WroteAnything()) << name;
    EXPECT_TRUE(fake.shell.log.empty()) << name;
  }
}

TEST_F(OfferTest, SettingsFromAnySourceGoWithTheCopyOnEitherPlatform) {
  fake.process.path = "/opt/games/example.exe";
  // The separator also selects the line ending of the settings file: "/" gives "\n".
  fake.process.separator = '/';
  fake.shell.folders[platform::SpecialFolder::AppData] = "/home/p/.local/share/";
  fake.shell.folders[platform::SpecialFolder::Desktop] = "/home/p/Desktop/";
  fake.services.settings = {"127.0.0.1:8080", "TestKey123", "off"};
  backend.AnswerNextMessageBoxes({ui::MessageBoxAnswer::Ok});
  Offer("example");
  const std::string settings = "/home/p/.local/share/www.example.com/gamebox.ini";
  ASSERT_EQ(fake.shell.settings_files.count(settings), 1u);
  EXPECT_EQ(fake.shell.settings_files[settings],
            "SiteLookupHost=127.0.0.1:8080\nSigningKey=TestKey123\nGameWebGL=off\n");
}

// Empty settings text skips the write; the copy, the shortcut and the home page, which is the one
// plain file, are still made.
TEST_F(OfferTest, NoSettingsMeansNoSettingsFile) {
  fake.process.path = "D:\\Games\\example.exe";
  fake.services.settings = {};
  backend.AnswerNextMessageBoxes({ui::MessageBoxAnswer::Ok});
  Offer("example");
  EXPECT_TRUE(fake.shell.settings_files.empty());
  EXPECT_EQ(fake.shell.copies.size(), 1u);
  EXPECT_EQ(fake.shell.shortcuts.size(), 1u);
  EXPECT_EQ(fake.shell.files.size(), 1u);
}

TEST_F(OfferTest, EachStepRunsWhicheverOthersFail) {
  // Each file step in turn fails (first none): the others still run and leave their file.
  for (const char* failing : {"", "mkdir", "copy", "settings", "shortcut", "menu", "write"}) {
    // Fresh services for each round keep one round's log and files out of the next. The
    // message-box backend is shared, so an answer is queued each time.
    platform::memory::FakeServices run;
    ui::Windows run_windows{backend, run.shell};
    run.process.path = "D:\\Games\\example.exe";
    run.shell.failing = failing;
    backend.AnswerNextMessageBoxes({ui::MessageBoxAnswer::Ok});
    desktop::OfferDesktopShortcut(portal::DeriveSiteValues("example"), run_windows, run.services);
    for (const char* step : {"mkdir", "copy", "settings", "shortcut", "menu", "write"}) {
      const bool ran = std::any_of(run.shell.log.begin(), run.shell.log.end(), [&](const std::string& line) {
        // Matches log lines that begin with the step's name and a space. The failing step is
        // expected in the log as well, as the attempt is recorded even when it leaves no file.
        return line.rfind(std::string(step) + " ", 0) == 0;
      });
      EXPECT_TRUE(ran) << step << " with " << failing << " failing";
    }
    // A step's result is missing just when that step itself fails; a failed mkdir or copy leaves
    // all four counts at one.
    EXPECT_EQ(run.shell.settings_files.size(), std::string_view(failing) == "settings" ? 0u : 1u) << failing;
    EXPECT_EQ(run.shell.files.size(), std::string_view(failing) == "write" ? 0u : 1u) << failing;
    EXPECT_EQ(run.shell.shortcuts.size(), std::string_view(failing) == "shortcut" ? 0u : 1u) << failing;
    EXPECT_EQ(run.shell.menu_entries.size(), std::string_view(failing) == "menu" ? 0u : 1u) << failing;
  }
}

TEST_F(OfferTest, CancelWritesNothing) {
  fake.process.path = "D:\\Games\\example.exe";
  backend.AnswerNextMessageBoxes({ui::MessageBoxAnswer::Cancel});
  Offer("example");
  EXPECT_EQ(backend.message_boxes().size(), 1u);
  // The question comes before the first step that touches the shell, so cancelling leaves nothing
  // to undo.
  EXPECT_FALSE(fake.shell.WroteAnything());
}

TEST_F(OfferTest, UnnamedFoldersStillRunEveryStep) {
  // Folders the system cannot name are empty: each step runs on relative paths.
  fake.process.path = "D:\\Games\\example.exe";
  fake.shell.folders[platform::SpecialFolder::AppData] = "";
  fake.shell.folders[platform::SpecialFolder::Desktop] = "";
  backend.AnswerNextMessageBoxes({ui::MessageBoxAnswer::Ok});
  Offer("example");
  // The folder and host are joined without a separator between them, so an empty folder yields a
  // relative path and not one starting at the root.
  EXPECT_EQ(fake.shell.directories, std::vector<std::string>{"www.example.com"});
  ASSERT_EQ(fake.shell.copies.size(), 1u);
  EXPECT_EQ(fake.shell.copies[0].second, "www.example.com\\example_2.0.exe");
  ASSERT_EQ(fake.shell.shortcuts.size(), 1u);
  EXPECT_EQ(fake.shell.shortcuts[0].path, "www.example.com" + Gbk("游戏盒子.lnk"));
  EXPECT_EQ(fake.shell.files.size(), 1u);
  EXPECT_EQ(fake.shell.settings_files.count("www.example.com\\gamebox.ini"), 1u);
  // No desktop folder: the menu entry is made all the same.
  ASSERT_EQ(fake.shell.menu_entries.size(), 1u);
  EXPECT_EQ(fake.shell.menu_entries[0].target, "www.example.com\\example_2.0.exe");
}

TEST_F(OfferTest, UnsafeHostAsksNothingAndWritesNothing) {
  fake.process.path = "D:\\Games\\example.exe";
  for (const char* site : {"abc\r\n", "..", "a/b", "a\\..\\..\\b"}) {
    backend.AnswerNextMessageBoxes({ui::MessageBoxAnswer::Ok});
    Offer(site);
    // The backend is shared by the whole loop, so this also covers the sites tried before.
    EXPECT_TRUE(backend.message_boxes().empty()) << site;
    EXPECT_FALSE(fake.shell.WroteAnything()) << site;
  }
}

TEST_F(OfferTest, AmpersandInTheHostIsEscapedInTheHomePage) {
  fake.process.path = "D:\\Games\\example.exe";
  backend.AnswerNextMessageBoxes({ui::MessageBoxAnswer::Ok});
  Offer("a&b");
  // The path keeps the plain "&"; escaping applies to the page's content alone.
  const std::string home = appdata + "www.a&b.com\\" + Gbk("访问") + "www.a&b.com" + Gbk("官方网站.html");
  ASSERT_EQ(fake.shell.files.count(home), 1u);
  EXPECT_EQ(fake.shell.files[home], "<meta http-equiv=refresh content='0;url=http://www.a&amp;b.com'>");
}

}  // namespace
}  // namespace gamebox::desktop
