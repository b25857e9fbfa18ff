#include "lobby/launcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/diagnostics.h"
#include "platform/memory/fake_services.h"
#include "text/bytes.h"
#include "text/system_texts.h"
#include "ui/backends/memory/memory_backend.h"
#include "ui/resources/resources.h"

namespace gamebox::lobby {
namespace {

using text::Gbk;
using ui::MessageBoxAnswer;
using ui::WindowKind;
using ui::memory::MemoryWindow;

// The whole program on the in-memory platform, started from example_2.0.exe (no
// first-run offer) with the lookup naming the site "example".
class LobbyTest : public ::testing::Test {
 protected:
  LobbyTest() {
    fake.process.path = "C:\\Games\\example_2.0.exe";
    fake.http.reply = "example";
  }

  void Start() { launcher.StartProgram(); }
  MemoryWindow& Lobby() { return *backend.Window(WindowKind::Lobby); }
  MemoryWindow* Game() { return backend.Window(WindowKind::Game); }
  MemoryWindow* Choice() { return backend.Window(WindowKind::CloseChoice); }
  // Position of the first log entry equal to `entry` at or after `from`; npos when none.
  std::size_t LogIndex(const std::string& entry, std::size_t from = 0) const {
    const auto& log = backend.log();
    auto it = std::find(log.begin() + static_cast<long>(std::min(from, log.size())), log.end(), entry);
    return it == log.end() ? std::string::npos : static_cast<std::size_t>(it - log.begin());
  }
  bool LobbyShownNormal() { return Lobby().IsVisible() && !Lobby().IsMinimized() && !Lobby().IsMaximized(); }
  void OpenGame(const std::string& address = "http://www.example.com/go.asp?id=7") {
    ASSERT_FALSE(Lobby().PageNavigates(address));
    ASSERT_NE(Game(), nullptr);
  }
  // F5 in the game window answered with OK; the address it loads.
  std::string ReloadGame() {
    backend.AnswerNextMessageBoxes({MessageBoxAnswer::Ok});
    EXPECT_TRUE(Game()->PressHotkey(ui::kModifierNone, game::kVirtualKeyF5));
    return Game()->browser().navigations.back();
  }
  // Hides the lobby through the close choice's "最小化到托盘".
  void ToTray() {
    backend.WhileModal([this] { Choice()->Click("最小化到托盘"); });
    Lobby().Click("关闭按钮");
  }
  bool TrayIconPresent() { return Lobby().tray_icons().contains(kTrayIconId); }

  const std::string box_title = Gbk("example游戏盒子");
  ui::memory::MemoryBackend backend;
  platform::memory::FakeServices fake;
  ui::Windows windows{backend, fake.shell};
  Launcher launcher{windows, fake.services};
};

// ---- Start-up ----

TEST_F(LobbyTest, StartUpOrder) {
  fake.process.path = "C:\\Games\\example.exe";  // a first run: the offer is made
  bool visible_during_lookup = true;
  fake.http.during_request = [&] {
    visible_during_lookup =
        backend.Window(WindowKind::Lobby)->IsVisible() || backend.windows_created(WindowKind::Splash) != 0;
  };
  // The splash starts off-centre; it must be centred and on top while it waits.
  backend.on_create = [](MemoryWindow& w) {
    if (w.kind() == WindowKind::Splash) w.Move(ui::Rect{3, 4, 380, 250});
  };
  bool splash_alone_and_centred = false;
  backend.on_sleep = [&](int) {
    MemoryWindow* splash = backend.Window(WindowKind::Splash);
    splash_alone_and_centred = splash && splash->IsVisible() && !backend.Window(WindowKind::Lobby)->IsVisible() &&
                               splash->GetRect() == ui::Rect{(1920 - 380) / 2, (1080 - 250) / 2, 380, 250};
  };
  bool question_while_lobby_shown_without_tray = false;
  backend.OnNextMessageBox([&] {
    MemoryWindow& lobby = *backend.Window(WindowKind::Lobby);
    question_while_lobby_shown_without_tray = lobby.IsVisible() && lobby.tray_icons().empty() &&
                                              lobby.Caption() == box_title && lobby.browser().navigations.size() == 1;
    return MessageBoxAnswer::Cancel;
  });

  Start();

  EXPECT_FALSE(visible_during_lookup);
  ASSERT_EQ(fake.http.requests.size(), 1u);
  EXPECT_EQ(fake.http.requests[0], "http://lookup.test/api/mysite.asp?site=example");
  EXPECT_TRUE(splash_alone_and_centred);
  EXPECT_TRUE(question_while_lobby_shown_without_tray);
  EXPECT_EQ(backend.slept_ms(), 1000);

  const std::size_t splash_shown = LogIndex("show Splash");
  const std::size_t slept = LogIndex("sleep 1000");
  const std::size_t lobby_shown = LogIndex("show Lobby");
  const std::size_t splash_hidden = LogIndex("hide Splash");
  const std::size_t asked = LogIndex("messagebox");
  const std::size_t tray = LogIndex("tray add");
  ASSERT_NE(tray, std::string::npos);
  EXPECT_LT(LogIndex("create Lobby"), splash_shown);
  EXPECT_LT(splash_shown, slept);
  EXPECT_LT(slept, lobby_shown);
  EXPECT_LT(lobby_shown, splash_hidden);
  EXPECT_LT(splash_hidden, asked);
  EXPECT_LT(asked, tray);

  // Loaded once, hidden for good; the lobby stays shown.
  EXPECT_EQ(backend.windows_created(WindowKind::Splash), 1);
  EXPECT_FALSE(backend.Window(WindowKind::Splash)->IsVisible());
  EXPECT_TRUE(LobbyShownNormal());
  EXPECT_FALSE(launcher.game_window().GameOpen());
}

// The lookup is sent before the toolkit and the lobby exist, and waited for where start-up
// needs the site name: whether its reply was there before that wait or comes during it,
// no window shows before it and the splash, the sleep and the lobby follow as always.
TEST_F(LobbyTest, TheLookupSentAheadIsWaitedForBeforeTheSplash) {
  for (const bool answered_ahead : {false, true}) {
    SCOPED_TRACE(answered_ahead ? "answered before the wait" : "answered during the wait");
    ui::memory::MemoryBackend fresh_backend;
    platform::memory::FakeServices services;
    services.process.path = "C:\\Games\\example_2.0.exe";
    services.http.reply = "example";
    services.http.answers_ahead = answered_ahead;
    std::size_t answered_at_log = std::string::npos;
    services.http.during_request = [&] { answered_at_log = fresh_backend.log().size(); };

    StartAhead ahead(services.services);
    ASSERT_TRUE(ahead.claimed());
    EXPECT_EQ(services.http.requests, std::vector<std::string>{"http://lookup.test/api/mysite.asp?site=example"});
    EXPECT_TRUE(fresh_backend.log().empty());
    EXPECT_EQ(answered_at_log, answered_ahead ? 0U : std::string::npos);

    ui::Windows fresh_windows{fresh_backend, services.shell};
    Launcher fresh{fresh_windows, services.services};
    EXPECT_EQ(fresh.StartProgram(std::move(ahead)), 0);

    const auto& log = fresh_backend.log();
    const auto at = [&](const std::string& entry) {
      return static_cast<std::size_t>(std::find(log.begin(), log.end(), entry) - log.begin());
    };
    ASSERT_LT(at("show Splash"), log.size());
    if (!answered_ahead) {
      EXPECT_GT(answered_at_log, at("create Lobby")) << "waited for inside the lobby's creation";
      EXPECT_LE(answered_at_log, at("create Splash")) << "and answered before the splash";
    }
    EXPECT_LT(at("show Splash"), at("sleep 1000"));
    EXPECT_LT(at("sleep 1000"), at("show Lobby"));
    EXPECT_EQ(services.http.requests.size(), 1U) << "sent once";
    EXPECT_EQ(fresh_windows.Caption(WindowKind::Lobby), box_title);
    EXPECT_TRUE(fresh_backend.Window(WindowKind::Lobby)->IsVisible());
  }
}

TEST_F(LobbyTest, LobbySettingsAfterStartUp) {
  Start();
  EXPECT_EQ(Lobby().Caption(), box_title);
  EXPECT_EQ(Lobby().LinkAddress("超级链接框2"), "www.example.com");
  EXPECT_EQ(Lobby().LinkCaption("超级链接框2"), Gbk("访问example游戏盒子首页"));
  EXPECT_TRUE(Lobby().PressLink("超级链接框2"));
  EXPECT_EQ(fake.shell.opened, std::vector<std::string>{"http://www.example.com"});

  const portal::PortalValues& portal = launcher.portal();
  EXPECT_EQ(portal.lobby_address, "www.example.com/client/index_2_0.asp?tid=" + portal.terminal_id +
                                      "&time=" + portal.request_time + "&sign=" + portal.request_sign + "&version=2.0");
  EXPECT_EQ(Lobby().browser().navigations, std::vector<std::string>{"http://" + portal.lobby_address});
  EXPECT_TRUE(Lobby().browser().silent);
  EXPECT_FALSE(Lobby().browser().input_disabled);
  EXPECT_FALSE(Lobby().browser().offline);

  ASSERT_TRUE(TrayIconPresent());
  const ui::memory::TrayIconRecord& icon = Lobby().tray_icons().at(kTrayIconId);
  EXPECT_EQ(icon.tip, box_title);
  const auto program_icon = ui::ProgramIconBytes();
  EXPECT_FALSE(program_icon.empty());
  EXPECT_TRUE(std::equal(icon.icon.begin(), icon.icon.end(), program_icon.begin(), program_icon.end()));
  // The installed copy asks nothing.
  EXPECT_TRUE(backend.message_boxes().empty());
}

TEST_F(LobbyTest, TrayTipIsCutAtSixtyTwoBytes) {
  fake.http.reply = std::string(60, 'a');  // 60 + 8 bytes of 游戏盒子
  Start();
  ASSERT_TRUE(TrayIconPresent());
  EXPECT_EQ(Lobby().tray_icons().at(kTrayIconId).tip, std::string(60, 'a') + Gbk("游"));
  EXPECT_EQ(Lobby().Caption().size(), 68u);
}

// ---- The game hand-off ----

TEST(LobbyHandOff, MarkerTable) {
  struct Case {
    std::string target;
    bool hands_off;
  };
  const std::vector<Case> cases = {
      {"http://www.example.com/go.asp?id=1", true},
      {"http://www.example.com/play?next=go.asp", true},
      {"http://go.asp.example.com/", true},
      {"http://www.example.com/GO.ASP?id=1", false},
      {"http://www.example.com/list.asp", false},
      {"http://www.example.com/" + Gbk("游戏") + "go.asp", true},
      // 0x81 starts a two-byte character whose trail byte is "g": no match starts there.
      {"http://www.example.com/\x81go.asp", false},
  };
  for (const Case& c : cases) {
    ui::memory::MemoryBackend backend;
    platform::memory::FakeServices fake;
    fake.process.path = "C:\\Games\\example_2.0.exe";
    fake.http.reply = "example";
    ui::Windows windows{backend, fake.shell};
    Launcher launcher{windows, fake.services};
    launcher.StartProgram();
    MemoryWindow& lobby = *backend.Window(WindowKind::Lobby);
    const std::string page_before = lobby.browser().CurrentAddress();

    const bool went_ahead = lobby.PageNavigates(c.target);

    EXPECT_EQ(went_ahead, !c.hands_off) << c.target;
    EXPECT_EQ(backend.windows_created(WindowKind::Game), c.hands_off ? 1 : 0) << c.target;
    if (c.hands_off) {
      EXPECT_EQ(lobby.browser().CurrentAddress(), page_before) << "the lobby keeps its page";
      ASSERT_NE(backend.Window(WindowKind::Game), nullptr);
      EXPECT_EQ(backend.Window(WindowKind::Game)->browser().navigations.back(), c.target);
      // The game keeps the address it was handed: a reload loads it again.
      backend.AnswerNextMessageBoxes({MessageBoxAnswer::Ok});
      EXPECT_TRUE(backend.Window(WindowKind::Game)->PressHotkey(ui::kModifierNone, game::kVirtualKeyF5));
      EXPECT_EQ(backend.Window(WindowKind::Game)->browser().navigations,
                (std::vector<std::string>{c.target, c.target}));
    } else {
      EXPECT_EQ(backend.Window(WindowKind::Game), nullptr) << c.target;
      EXPECT_FALSE(launcher.game_window().GameOpen()) << c.target;
      EXPECT_EQ(lobby.browser().CurrentAddress(), c.target);
    }
  }
}

TEST_F(LobbyTest, SecondHandOffRestoresTheOpenGameAndKeepsTheNewAddress) {
  Start();
  OpenGame("http://www.example.com/go.asp?id=1");
  EXPECT_TRUE(launcher.game_window().GameOpen());
  EXPECT_FALSE(Lobby().IsVisible());

  Game()->Show(ui::ShowCommand::Minimize);
  EXPECT_FALSE(Lobby().PageNavigates("http://www.example.com/go.asp?id=2"));
  EXPECT_EQ(backend.windows_created(WindowKind::Game), 1);
  EXPECT_FALSE(Game()->IsMinimized());
  // The open window keeps its page; the next reload loads the newer address.
  EXPECT_EQ(Game()->browser().navigations, std::vector<std::string>{"http://www.example.com/go.asp?id=1"});
  EXPECT_EQ(ReloadGame(), "http://www.example.com/go.asp?id=2");

  const int activations = Game()->activations();
  EXPECT_FALSE(Lobby().PageNavigates("http://www.example.com/go.asp?id=3"));
  EXPECT_EQ(backend.windows_created(WindowKind::Game), 1);
  EXPECT_EQ(Game()->activations(), activations + 1);
  EXPECT_EQ(ReloadGame(), "http://www.example.com/go.asp?id=3");
}

// ---- Pages that fail, pages that ask for windows ----

TEST_F(LobbyTest, AFailedPageOfEitherWindowShowsTheSitesTitleAndItsReloadGoesThroughTheUsualRules) {
  Start();
  const std::string box_title = Gbk("example游戏盒子");
  ASSERT_EQ(Lobby().browser().navigations.size(), 1u);
  const std::string lobby_address = Lobby().browser().navigations[0];
  const std::string lobby_page = Lobby().PageFailsToLoad(lobby_address, ui::LoadFailure::CannotConnect);
  EXPECT_NE(lobby_page.find("<title>" + box_title + "</title>"), std::string::npos);
  EXPECT_NE(lobby_page.find(text::Texts().load_failed_connect), std::string::npos);
  // The button is a link: following it is a navigation the lobby is asked about, and
  // a game address there is handed off as from any lobby page.
  EXPECT_TRUE(Lobby().PageNavigates(lobby_address));
  EXPECT_EQ(Game(), nullptr);
  OpenGame("http://www.example.com/go.asp?id=7");
  const std::string game_page = Game()->PageFailsToLoad("http://www.example.com/go.asp?id=7", ui::LoadFailure::Other);
  EXPECT_NE(game_page.find("<title>" + box_title + "</title>"), std::string::npos);
  EXPECT_NE(game_page.find("href=\"http://www.example.com/go.asp?id=7\""), std::string::npos);
  // The refresh button's lock is not touched by any of it.
  EXPECT_EQ(launcher.last_refresh_time(), 0);
}

TEST_F(LobbyTest, ALobbyPagesNewWindowTakesTheDefaultCourseAndTheGameWindowKeepsItsOwnRule) {
  Start();
  // The lobby has no rule of its own: the default course, which opens the address outside.
  EXPECT_TRUE(Lobby().PageAsksNewWindow());
  EXPECT_TRUE(Lobby().PageOpensOutside("http://www.example.com/news.html"));
  EXPECT_EQ(fake.shell.opened, std::vector<std::string>{"http://www.example.com/news.html"});
  // The game window refuses every new window; only its link's status text opens outside.
  OpenGame();
  fake.shell.opened.clear();
  Game()->HoverLink("");
  EXPECT_FALSE(Game()->PageAsksNewWindow());
  EXPECT_TRUE(fake.shell.opened.empty());
}

// A page's own dialogs, full screen and downloads: the silent lobby answers its dialogs at
// once and refuses full screen; the game window asks with the program's box, owned by it
// and under the site's title.
TEST_F(LobbyTest, APagesDialogsAreTheProgramsBoxesInTheGameAndSilentInTheLobby) {
  Start();
  OpenGame();
  using ui::PageDialogKind;
  struct Case {
    const char* name;
    WindowKind window;
    PageDialogKind kind;
    std::optional<MessageBoxAnswer> player;  // none: no box may open
    std::string typed;                       // into a prompt's entry
    bool page_gets_ok;
    std::string page_gets_text;
  };
  const Case cases[] = {
      {"lobby alert", WindowKind::Lobby, PageDialogKind::Alert, std::nullopt, "", false, "default"},
      {"lobby confirm", WindowKind::Lobby, PageDialogKind::Confirm, std::nullopt, "", false, "default"},
      {"lobby prompt", WindowKind::Lobby, PageDialogKind::Prompt, std::nullopt, "", false, "default"},
      {"lobby leave", WindowKind::Lobby, PageDialogKind::LeavePage, std::nullopt, "", true, "default"},
      {"game alert", WindowKind::Game, PageDialogKind::Alert, MessageBoxAnswer::Ok, "", true, "default"},
      {"game alert closed", WindowKind::Game, PageDialogKind::Alert, MessageBoxAnswer::Cancel, "", true, "default"},
      {"game confirm ok", WindowKind::Game, PageDialogKind::Confirm, MessageBoxAnswer::Ok, "", true, "default"},
      {"game confirm cancel", WindowKind::Game, PageDialogKind::Confirm, MessageBoxAnswer::Cancel, "", false,
       "default"},
      {"game prompt ok", WindowKind::Game, PageDialogKind::Prompt, MessageBoxAnswer::Ok, Gbk("玩家"), true,
       Gbk("玩家")},
      {"game prompt cancel", WindowKind::Game, PageDialogKind::Prompt, MessageBoxAnswer::Cancel, "x", false, "x"},
      {"game leave stay", WindowKind::Game, PageDialogKind::LeavePage, MessageBoxAnswer::Cancel, "", false, "default"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t boxes = backend.message_boxes().size();
    if (c.player) backend.AnswerNextMessageBoxes({*c.player});
    if (!c.typed.empty()) backend.TypeInNextEntry(c.typed);
    std::string text = "default";
    MemoryWindow& window = c.window == WindowKind::Lobby ? Lobby() : *Game();
    EXPECT_EQ(window.PageDialog(c.kind, Gbk("页面的话"), &text), c.page_gets_ok);
    EXPECT_EQ(text, c.page_gets_text);
    if (!c.player) {
      EXPECT_EQ(backend.message_boxes().size(), boxes);
      continue;
    }
    ASSERT_EQ(backend.message_boxes().size(), boxes + 1);
    const ui::memory::MessageBoxRecord& box = backend.message_boxes().back();
    EXPECT_EQ(box.owner, Game()->Handle());
    EXPECT_EQ(box.caption, box_title);
    EXPECT_EQ(box.text, Gbk("页面的话"));
    EXPECT_EQ(box.kind, c.kind == PageDialogKind::Alert ? ui::MessageBoxKind::Notice : ui::MessageBoxKind::Confirm);
    EXPECT_EQ(box.input.has_value(), c.kind == PageDialogKind::Prompt);
  }
  // A leave question without the page's words asks the program's own.
  backend.AnswerNextMessageBoxes({MessageBoxAnswer::Ok});
  EXPECT_TRUE(Game()->PageDialog(PageDialogKind::LeavePage, ""));
  EXPECT_EQ(backend.message_boxes().back().text, text::Texts().leave_page_question);
}

TEST_F(LobbyTest, OnlyTheGameWindowTakesAPagesFullScreenAndBothNameASavedDownload) {
  Start();
  EXPECT_FALSE(Lobby().PageAsksFullScreen(true));
  EXPECT_EQ(Lobby().border_style(), ui::kBorderNone);
  OpenGame();
  EXPECT_TRUE(Game()->PageAsksFullScreen(true));
  EXPECT_TRUE(launcher.game_window().IsFullScreen());

  for (WindowKind kind : {WindowKind::Lobby, WindowKind::Game}) {
    MemoryWindow& window = kind == WindowKind::Lobby ? Lobby() : *Game();
    window.PageDownloaded("/home/p/Downloads/save (1).zip");
    ASSERT_FALSE(backend.message_boxes().empty());
    EXPECT_EQ(backend.message_boxes().back().text, text::Texts().download_saved + "/home/p/Downloads/save (1).zip");
  }
}

// ---- Minimise and refresh ----

TEST_F(LobbyTest, MinimiseButton) {
  Start();
  Lobby().Click("最小化按钮");
  EXPECT_TRUE(Lobby().IsVisible());
  EXPECT_TRUE(Lobby().IsMinimized());
}

// The page process ending: the lobby loads the page it showed, by itself, through the
// usual navigation; the hand-off rule still holds and opens no game.
TEST_F(LobbyTest, APageProcessEndLoadsTheLobbyPageAgain) {
  Start();
  const std::string start_address = "http://" + launcher.portal().lobby_address;
  struct Case {
    const char* name;
    std::string shown;     // the page the lobby shows when the process ends
    std::string reloaded;  // what it loads by itself
  };
  const Case cases[] = {
      {"its start page", start_address, start_address},
      {"a page it moved to", "http://www.example.com/news.asp", "http://www.example.com/news.asp"},
      {"a hand-off address a redirect left there", "http://www.example.com/go.asp?id=3", start_address},
      {"the program's own page of a failed load", "about:blank", start_address},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.clock.Advance(60);  // each case has the minute's allowance to itself
    Lobby().browser().current_address = c.shown;
    const std::int32_t refresh_before = launcher.last_refresh_time();
    EXPECT_TRUE(Lobby().PageProcessEnds());
    EXPECT_EQ(Lobby().browser().navigations.back(), c.reloaded);
    // The engine asks about the reload; it goes ahead and hands nothing off.
    EXPECT_TRUE(Lobby().PageNavigates(c.reloaded));
    EXPECT_EQ(Game(), nullptr);
    EXPECT_TRUE(backend.message_boxes().empty());
    // The refresh button's lock is the button's own.
    EXPECT_EQ(launcher.last_refresh_time(), refresh_before);
  }
}

TEST_F(LobbyTest, WithAGameOpenBothViewsReloadAndAFewTimesAMinuteOnly) {
  Start();
  const std::string start_address = "http://" + launcher.portal().lobby_address;
  OpenGame();
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    const bool within = round < 3;
    // The views share one page process: both hear of its end.
    EXPECT_EQ(Lobby().PageProcessEnds(), within);
    EXPECT_EQ(Game()->PageProcessEnds(), within);
    // Past the limit each shows the program's page, whose button loads its page again.
    EXPECT_EQ(Lobby().browser().own_page.find("href=\"" + text::HtmlEscaped(start_address) + "\"") != std::string::npos,
              !within);
    EXPECT_EQ(Game()->browser().own_page.empty(), within);
    fake.clock.Advance(5);
  }
  EXPECT_EQ(Lobby().browser().navigations,
            (std::vector<std::string>{start_address, start_address, start_address, start_address}));
  EXPECT_EQ(Game()->browser().navigations.size(), 4u);
  EXPECT_FALSE(Lobby().IsVisible());
  EXPECT_TRUE(Game()->IsVisible());
  EXPECT_EQ(backend.windows_created(WindowKind::Game), 1);
}

TEST_F(LobbyTest, RefreshThrottle) {
  Start();
  const std::string start_address = "http://" + launcher.portal().lobby_address;
  auto& navigations = Lobby().browser().navigations;
  auto click = [&] {
    const std::size_t before = navigations.size();
    Lobby().Click("刷新按钮");
    return navigations.size() > before;
  };

  fake.clock.Advance(3 * 3600);  // hours later: still the start-up address, time and sign
  Lobby().PageNavigates("http://www.example.com/elsewhere.asp");
  EXPECT_TRUE(click()) << "the first click always reloads";
  EXPECT_EQ(navigations.back(), start_address);
  const std::int32_t accepted = portal::PortalSeconds(fake.clock.now);
  EXPECT_EQ(launcher.last_refresh_time(), accepted);

  EXPECT_FALSE(click()) << "0 s later";
  fake.clock.Advance(10);
  EXPECT_FALSE(click()) << "10 s later";
  EXPECT_EQ(launcher.last_refresh_time(), accepted);
  fake.clock.Advance(1);
  EXPECT_TRUE(click()) << "11 s later";
  EXPECT_EQ(navigations.back(), start_address);

  // The clock is set back: ignored until it passes the stored time by more than 10 s.
  const std::int32_t stored = launcher.last_refresh_time();
  fake.clock.Advance(-600);
  EXPECT_FALSE(click());
  fake.clock.Advance(610);
  EXPECT_FALSE(click());
  fake.clock.Advance(1);
  EXPECT_TRUE(click());
  EXPECT_EQ(launcher.last_refresh_time(), stored + 11);
}

// ---- One program per site ----

// A later start of the program, as another process of the same user: its own windows
// and services, the claims shared with the running one.
struct LaterStart {
  LaterStart(std::shared_ptr<platform::memory::FakeInstanceRegistry> claims, const std::string& path) {
    fake.instance.registry = std::move(claims);
    fake.process.path = path;
    fake.http.reply = "example";
  }
  int Start() { return launcher.StartProgram(); }
  bool RanNothing() const {
    return fake.http.requests.empty() && backend.log().empty() && backend.windows_created(WindowKind::Lobby) == 0 &&
           backend.windows_created(WindowKind::Splash) == 0 && fake.shell.log.empty() && !backend.exit_code();
  }
  ui::memory::MemoryBackend backend;
  platform::memory::FakeServices fake;
  ui::Windows windows{backend, fake.shell};
  Launcher launcher{windows, fake.services};
};

TEST_F(LobbyTest, LaterStartForTheSiteShowsTheLobbyAndEnds) {
  // The key comes from the file name: a copy without the version mark is the same site.
  Start();
  for (const std::string path : {"C:\\Games\\example_2.0.exe", "D:\\elsewhere\\example.exe"}) {
    SCOPED_TRACE(path);
    ToTray();
    ASSERT_FALSE(Lobby().IsVisible());
    LaterStart later(fake.instance.registry, path);
    EXPECT_EQ(later.Start(), 0);
    EXPECT_TRUE(later.RanNothing()) << "no lookup, window or first-run step in the later start";
    EXPECT_TRUE(LobbyShownNormal());
    EXPECT_EQ(fake.http.requests.size(), 1U);
    EXPECT_EQ(fake.instance.registry->signals, std::vector<std::string>(1, "example"));
    fake.instance.registry->signals.clear();
  }
}

// The claim is taken before the lookup is sent, as the program's entry takes both before
// the toolkit starts: a later start sends nothing and only asks the running one.
TEST_F(LobbyTest, LaterStartSendsNoLookupAhead) {
  Start();
  ToTray();
  LaterStart later(fake.instance.registry, fake.process.path);
  StartAhead ahead(later.fake.services);
  EXPECT_FALSE(ahead.claimed());
  EXPECT_TRUE(later.fake.http.requests.empty());
  EXPECT_EQ(fake.instance.registry->signals, std::vector<std::string>(1, "example"));
  EXPECT_TRUE(LobbyShownNormal());
  EXPECT_EQ(later.launcher.StartProgram(std::move(ahead)), 0);
  EXPECT_TRUE(later.RanNothing());
  EXPECT_EQ(fake.instance.registry->signals.size(), 1U) << "asked once";
}

TEST_F(LobbyTest, LaterStartShowsTheBossHiddenGameWithItsSound) {
  fake.mixer.state.muted = false;
  Start();
  OpenGame();
  Game()->PressHotkey(ui::kModifierControl, 122);  // the boss key hides and mutes
  ASSERT_FALSE(Game()->IsVisible());
  ASSERT_EQ(fake.mixer.state.muted, true);

  LaterStart later(fake.instance.registry, fake.process.path);
  EXPECT_EQ(later.Start(), 0);
  EXPECT_TRUE(later.RanNothing());
  EXPECT_TRUE(Game()->IsVisible());
  EXPECT_EQ(fake.mixer.state.muted, false);
  EXPECT_FALSE(Lobby().IsVisible());

  Game()->Show(ui::ShowCommand::Minimize);
  EXPECT_EQ(LaterStart(fake.instance.registry, fake.process.path).Start(), 0);
  EXPECT_TRUE(Game()->IsVisible());
  EXPECT_FALSE(Game()->IsMinimized());
}

TEST_F(LobbyTest, AnotherSiteRunsSideBySide) {
  Start();
  ToTray();
  LaterStart other(fake.instance.registry, "C:\\Games\\other_2.0.exe");
  EXPECT_EQ(other.Start(), 0);
  EXPECT_EQ(other.fake.http.requests.size(), 1U);
  ASSERT_NE(other.backend.Window(WindowKind::Lobby), nullptr);
  EXPECT_TRUE(other.backend.Window(WindowKind::Lobby)->IsVisible());
  EXPECT_FALSE(Lobby().IsVisible()) << "the running site is not asked";
  EXPECT_TRUE(fake.instance.registry->signals.empty());
  EXPECT_EQ(fake.instance.registry->holders.size(), 2U);
}

TEST_F(LobbyTest, TheSiteIsFreeAgainAfterExit) {
  Start();
  backend.ChooseInNextPopupMenu(2);  // 退出游戏盒子
  Lobby().Tray(ui::kTrayRightButtonUp);
  ASSERT_EQ(backend.exit_code(), 0);
  EXPECT_TRUE(fake.instance.registry->holders.empty());
  LaterStart next(fake.instance.registry, fake.process.path);
  next.Start();
  EXPECT_EQ(next.fake.http.requests.size(), 1U) << "the next start runs in full";
}

TEST_F(LobbyTest, LaterStartDuringStartUpLeavesTheStartUpAlone) {
  int later_exit = -1;
  bool lobby_visible = true;
  fake.http.during_request = [&] {
    later_exit = LaterStart(fake.instance.registry, fake.process.path).Start();
    lobby_visible = backend.windows_created(WindowKind::Lobby) != 0 && Lobby().IsVisible();
  };
  Start();
  EXPECT_EQ(later_exit, 0);
  EXPECT_FALSE(lobby_visible) << "no window during the lookup";
  EXPECT_TRUE(LobbyShownNormal());
  EXPECT_EQ(fake.http.requests.size(), 1U);
}

// ---- Tray icon and menu ----

TEST_F(LobbyTest, TrayClicks) {
  Start();
  ToTray();
  ASSERT_FALSE(Lobby().IsVisible());

  Lobby().Tray(ui::kTrayLeftButtonUp);
  Lobby().Tray(0x0200);  // a mouse move
  EXPECT_FALSE(Lobby().IsVisible());
  EXPECT_TRUE(Lobby().popup_menus().empty());

  backend.set_cursor({1700, 1050});
  Lobby().Tray(ui::kTrayRightButtonUp);
  backend.set_cursor({10, 20});
  Lobby().Tray(ui::kTrayContextMenu);
  const std::vector<std::pair<std::string, ui::Point>> menus = {{"托盘菜单", {1700, 1050}}, {"托盘菜单", {10, 20}}};
  EXPECT_EQ(Lobby().popup_menus(), menus);
  EXPECT_FALSE(Lobby().IsVisible()) << "the menu does not bring the lobby forward";

  Lobby().Tray(ui::kTrayLeftButtonDoubleClick);
  EXPECT_TRUE(LobbyShownNormal());
}

TEST_F(LobbyTest, HiddenWhileMinimisedComesBackMinimisedThenNormal) {
  Start();
  Lobby().Click("最小化按钮");
  ToTray();
  ASSERT_FALSE(Lobby().IsVisible());
  Lobby().Tray(ui::kTrayLeftButtonDoubleClick);
  EXPECT_TRUE(Lobby().IsVisible());
  EXPECT_TRUE(Lobby().IsMinimized());
  Lobby().Tray(ui::kTrayLeftButtonDoubleClick);
  EXPECT_TRUE(LobbyShownNormal());
}

TEST_F(LobbyTest, MenuShowBringsBackTheLobbyOrTheGame) {
  Start();
  ToTray();
  backend.ChooseInNextPopupMenu(0);  // 显示程序窗口
  Lobby().Tray(ui::kTrayRightButtonUp);
  EXPECT_TRUE(LobbyShownNormal());

  OpenGame();
  Game()->Show(ui::ShowCommand::Hide);  // as the boss key leaves it
  Lobby().Tray(ui::kTrayLeftButtonDoubleClick);
  EXPECT_TRUE(Game()->IsVisible());
  EXPECT_FALSE(Lobby().IsVisible());

  Game()->Show(ui::ShowCommand::Minimize);
  backend.ChooseInNextPopupMenu(0);
  Lobby().Tray(ui::kTrayRightButtonUp);
  EXPECT_TRUE(Game()->IsVisible());
  EXPECT_FALSE(Game()->IsMinimized());
  EXPECT_FALSE(Lobby().IsVisible());
}

TEST_F(LobbyTest, MenuOpensTheOfficialSite) {
  Start();
  backend.ChooseInNextPopupMenu(1);  // 访问官方网站
  Lobby().Tray(ui::kTrayRightButtonUp);
  EXPECT_EQ(Lobby().LinkAddress("超级链接框1"), "www.example.com");
  EXPECT_EQ(fake.shell.opened, std::vector<std::string>{"http://www.example.com"});
  EXPECT_FALSE(backend.exit_code().has_value());
}

TEST_F(LobbyTest, MenuExitWithoutAGameEndsAtOnce) {
  Start();
  backend.ChooseInNextPopupMenu(2);  // 退出游戏盒子
  Lobby().Tray(ui::kTrayRightButtonUp);
  EXPECT_TRUE(backend.message_boxes().empty());
  EXPECT_EQ(backend.exit_code(), 0);
  const std::size_t removed = LogIndex("tray remove");
  ASSERT_NE(removed, std::string::npos);
  EXPECT_LT(removed, LogIndex("exit 0"));
}

TEST_F(LobbyTest, MenuExitWithAGameAsksFirst) {
  Start();
  OpenGame();
  backend.ChooseInNextPopupMenu(2);
  backend.AnswerNextMessageBoxes({MessageBoxAnswer::Cancel});
  Lobby().Tray(ui::kTrayRightButtonUp);
  ASSERT_EQ(backend.message_boxes().size(), 1u);
  EXPECT_EQ(backend.message_boxes()[0].text,
            Gbk("是否退出游戏盒子?\r\n>>当前正在游戏中,如果在副本里面有可能任务失败\r\n>>确认退出 选择确定"));
  EXPECT_EQ(backend.message_boxes()[0].kind, ui::MessageBoxKind::Confirm);
  EXPECT_FALSE(backend.exit_code().has_value());
  EXPECT_NE(Game(), nullptr);
  EXPECT_TRUE(TrayIconPresent());

  backend.ChooseInNextPopupMenu(2);
  backend.AnswerNextMessageBoxes({MessageBoxAnswer::Ok});
  Lobby().Tray(ui::kTrayRightButtonUp);
  EXPECT_EQ(backend.exit_code(), 0);
  EXPECT_EQ(backend.message_boxes().size(), 2u) << "the game window is not asked";
  EXPECT_LT(LogIndex("tray remove"), LogIndex("exit 0"));
}

// ---- Close choice ----

TEST_F(LobbyTest, CloseButtonOpensTheChoiceModally) {
  Start();
  bool modal_and_lobby_disabled = false;
  backend.WhileModal([&] {
    modal_and_lobby_disabled = Choice() != nullptr && !Lobby().IsEnabled() && Lobby().IsVisible();
    Choice()->Click("最小化到托盘");
  });
  Lobby().Click("关闭按钮");
  EXPECT_TRUE(modal_and_lobby_disabled);
  EXPECT_EQ(backend.nested_loops(), 1);
  EXPECT_EQ(Choice(), nullptr);
  EXPECT_TRUE(Lobby().IsEnabled());
  EXPECT_FALSE(Lobby().IsVisible());
  EXPECT_TRUE(TrayIconPresent());
  EXPECT_FALSE(backend.exit_code().has_value());
}

// With no tray to bring it back from, "最小化到托盘" minimises the lobby: it stays in the
// taskbar, and the icon (there once a tray starts) still brings it back.
TEST_F(LobbyTest, ToTrayHidesOnlyWhenATrayExists) {
  struct Case {
    bool tray_available;
    unsigned bring_back;  // the tray message that brings the lobby back
    int menu_choice;      // the popup-menu item chosen (-1: no menu)
  };
  const Case cases[] = {
      {true, ui::kTrayLeftButtonDoubleClick, -1},
      {true, ui::kTrayRightButtonUp, 0},  // 显示程序窗口
      {false, ui::kTrayLeftButtonDoubleClick, -1},
      {false, ui::kTrayRightButtonUp, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "tray " << c.tray_available << ", message " << c.bring_back);
    ui::memory::MemoryBackend case_backend;
    case_backend.set_tray_available(c.tray_available);
    platform::memory::FakeServices case_fake;
    case_fake.process.path = fake.process.path;
    case_fake.http.reply = fake.http.reply;
    ui::Windows case_windows{case_backend, case_fake.shell};
    Launcher case_launcher{case_windows, case_fake.services};
    case_launcher.StartProgram();
    MemoryWindow& lobby = *case_backend.Window(WindowKind::Lobby);
    case_backend.WhileModal([&] { case_backend.Window(WindowKind::CloseChoice)->Click("最小化到托盘"); });
    lobby.Click("关闭按钮");

    EXPECT_EQ(case_backend.Window(WindowKind::CloseChoice), nullptr);
    EXPECT_TRUE(lobby.tray_icons().contains(kTrayIconId)) << "the icon waits for a tray to start";
    EXPECT_EQ(lobby.IsVisible(), !c.tray_available) << "hidden only with a tray";
    EXPECT_EQ(lobby.IsMinimized(), !c.tray_available) << "minimised to the taskbar without one";
    EXPECT_FALSE(case_backend.exit_code().has_value());

    if (c.menu_choice >= 0) case_backend.ChooseInNextPopupMenu(c.menu_choice);
    lobby.Tray(c.bring_back);
    EXPECT_TRUE(lobby.IsVisible() && !lobby.IsMinimized() && !lobby.IsMaximized());
  }
}

TEST_F(LobbyTest, ChoiceCancelLeavesTheLobby) {
  Start();
  backend.WhileModal([this] { Choice()->Click("取消当前选择操作"); });
  Lobby().Click("关闭按钮");
  EXPECT_EQ(Choice(), nullptr);
  EXPECT_TRUE(LobbyShownNormal());
  EXPECT_FALSE(backend.exit_code().has_value());
}

TEST_F(LobbyTest, ChoiceCancelRestoresALobbyMinimisedMeanwhile) {
  Start();
  backend.WhileModal([this] {
    Lobby().Show(ui::ShowCommand::Minimize);  // the system minimises every window
    Choice()->Click("取消当前选择操作");
  });
  Lobby().Click("关闭按钮");
  EXPECT_EQ(Choice(), nullptr);
  EXPECT_TRUE(LobbyShownNormal());
}

TEST_F(LobbyTest, ChoiceClosedByItsCloseBoxDoesNothingElse) {
  Start();
  backend.WhileModal([this] { EXPECT_TRUE(Choice()->RequestClose()); });
  Lobby().Click("关闭按钮");
  EXPECT_EQ(Choice(), nullptr);
  EXPECT_TRUE(LobbyShownNormal());
  EXPECT_TRUE(TrayIconPresent());
  EXPECT_FALSE(backend.exit_code().has_value());
}

TEST_F(LobbyTest, ChoiceExitEndsWithoutAQuestion) {
  Start();
  OpenGame();
  // The lobby is hidden while the game plays; its close button is reached all the same.
  backend.WhileModal([this] { Choice()->Click("退出程序"); });
  Lobby().Click("关闭按钮");
  EXPECT_TRUE(backend.message_boxes().empty());
  EXPECT_EQ(backend.exit_code(), 0);
  const std::size_t removed = LogIndex("tray remove");
  ASSERT_NE(removed, std::string::npos);
  EXPECT_LT(removed, LogIndex("exit 0"));
}

TEST_F(LobbyTest, ToTrayHidesTheFirstWindowWithTheTitle) {
  Start();
  backend.AddForeignWindow(box_title, /*before_ours=*/true);
  ToTray();
  EXPECT_TRUE(Lobby().IsVisible()) << "the other copy's window was the one found";
  EXPECT_NE(LogIndex("showwindow foreign"), std::string::npos);
  EXPECT_EQ(Choice(), nullptr);
}

TEST_F(LobbyTest, LobbyOwnCloseRequestOpensTheChoiceAndIsRefused) {
  Start();
  bool choice_open = false;
  backend.WhileModal([&] {
    choice_open = Choice() != nullptr;
    Choice()->Click("取消当前选择操作");
  });
  EXPECT_FALSE(Lobby().RequestClose());
  EXPECT_TRUE(choice_open);
  backend.RunPending();
  ASSERT_TRUE(windows.IsLoaded(WindowKind::Lobby));
  EXPECT_TRUE(LobbyShownNormal());
  EXPECT_TRUE(TrayIconPresent());
  // Log-off and shut-down are not held up.
  EXPECT_TRUE(Lobby().RequestClose(ui::CloseReason::EndSession));
  EXPECT_EQ(backend.nested_loops(), 1);
}

// ---- Diagnostic lines ----

// A first run whose lookup cannot connect, on a machine where F5 is taken, with no
// mute control and no default browser: each quiet failure leaves its one line, and
// no line anywhere shows the signing key, the signature or the lobby address.
TEST_F(LobbyTest, QuietFailuresOfAWholeStartUpLeaveOneLineEachAndNoSecret) {
  fake.process.path = "C:\\Games\\example.exe";
  fake.http.reply = "";
  fake.http.status = 0;  // nothing answered
  fake.http.failure = "Couldn't connect to server";
  backend.HoldKeyElsewhere(ui::kModifierNone, 116);  // F5
  fake.mixer.has_device = false;
  fake.shell.open_succeeds = false;
  backend.AnswerNextMessageBoxes({MessageBoxAnswer::Ok});  // the first-run offer
  std::vector<std::string> lines;
  platform::ScopedDiagnosticSink sink([&](std::string_view line) { lines.emplace_back(line); });

  Start();
  EXPECT_EQ(Lobby().Caption(), Gbk("qolvi游戏盒子"));
  EXPECT_EQ(lines, std::vector<std::string>{"gamebox: site lookup at lookup.test failed (Couldn't connect to server); "
                                            "using the default site qolvi"});
  EXPECT_FALSE(fake.shell.shortcuts.empty());  // the offer ran its steps
  OpenGame("http://www.qolvi.com/go.asp?id=7");
  Game()->PressHotkey(ui::kModifierControl, 122);  // the boss key, without a mute to set
  EXPECT_FALSE(Lobby().PressLink("超级链接框2"));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "gamebox: site lookup at lookup.test failed (Couldn't connect to server); "
                       "using the default site qolvi",
                       "gamebox: the hotkey F5 could not be registered (another program may hold it); "
                       "going on without it",
                       "gamebox: the master mute is unavailable (no output device or mute control); "
                       "sound stays on",
                       "gamebox: the default browser could not be opened for www.qolvi.com; nothing was opened"}));

  const portal::PortalValues& portal = launcher.portal();
  ASSERT_FALSE(portal.request_sign.empty());
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find(fake.services.settings.signing_key), std::string::npos) << line;
    EXPECT_EQ(line.find(portal.request_sign), std::string::npos) << line;
    EXPECT_EQ(line.find("index_2_0.asp"), std::string::npos) << line;
    EXPECT_EQ(line.find("go.asp"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace gamebox::lobby
