#include "ui/windows/window_rules.h"

#include <gtest/gtest.h>

#include "platform/memory/fake_services.h"
#include "text/system_texts.h"
#include "ui/backends/memory/memory_backend.h"

namespace gamebox::ui {
namespace {

using memory::MemoryBackend;
using memory::MemoryWindow;

// The shared setup: one Windows over a memory backend and a fake shell, built anew for each test,
// so identifiers, handlers and open windows do not carry over from one test to the next.
class WindowsTest : public ::testing::Test {
 protected:
  // Records every handler call of one kind, in order.
  WindowHandlers Recording(WindowKind kind, const char* name) {
    // The caller gets a plain value and may add further handlers, such as clicks, before passing
    // it to SetHandlers.
    WindowHandlers h;
    // Each handler keeps its own copy of this lambda, so nothing refers to the local after the
    // return. `name` is copied as a bare pointer, though: pass a string literal or something else
    // that outlives the handlers.
    auto log = [this, name](const char* what) { events.push_back(std::string(name) + " " + what); };
    h.created = [log] { log("created"); };
    h.position_changed = [log] { log("position"); };
    h.size_changed = [log] { log("size"); };
    h.shown = [log] { log("shown"); };
    h.hidden = [log] { log("hidden"); };
    h.destroying = [log] { log("destroying"); };
    (void)kind;
    return h;
  }

  // The backend and the shell must stay declared before `windows`, which holds references to both:
  // members are built in this order and destroyed in the reverse one.
  MemoryBackend backend;
  platform::memory::FakeShell shell;
  Windows windows{backend, shell};
  // One log for all recorded windows, so the order between windows shows too. Tests clear it after
  // loading when only later events matter.
  std::vector<std::string> events;
};

TEST_F(WindowsTest, LoadRaisesCreatedPositionSizeThenShownAndCentres) {
  backend.set_screen({1280, 1024});
  windows.SetHandlers(WindowKind::Game, Recording(WindowKind::Game, "game"));
  windows.Load(WindowKind::Game, false);
  EXPECT_EQ(events, (std::vector<std::string>{"game created", "game position", "game size", "game shown"}));
  // Centred: (1280 - 1180) / 2 = 50 and (1024 - 820) / 2 = 102.
  EXPECT_EQ(windows.GetRect(WindowKind::Game), (Rect{50, 102, 1180, 820}));
  EXPECT_TRUE(windows.IsVisible(WindowKind::Game));
}

TEST_F(WindowsTest, SplashLargerThanTheScreenIsPlacedAtNegativeCoordinatesTruncatingTowardZero) {
  // Odd sizes on purpose: the differences are -79 and -51, whose halves end in .5. With even
  // differences, truncating and rounding down would give the same result and the test would prove
  // nothing.
  backend.set_screen({301, 199});
  windows.Load(WindowKind::Splash, false);
  // (301 - 380) / 2 = -39, (199 - 250) / 2 = -25 (not -40, -26).
  EXPECT_EQ(windows.GetRect(WindowKind::Splash), (Rect{-39, -25, 380, 250}));
}

TEST_F(WindowsTest, WindowsLoadInsideTheWorkAreaOfTheirScreen) {
  struct Case {
    const char* name;
    Size screen;
    Rect work_area;  // empty: the whole screen
    Rect lobby, game, close_choice, splash;
  };
  // Centring goes by the whole screen, and the work area then limits the result. With the bottom
  // panel the lobby's top is (768 - 604) / 2 = 82, not the 67 that centring in 738 would give.
  // Where a window does not fit, the kinds differ: the game window is cut to the work area (820
  // high becomes 738), while the lobby keeps its 811 x 604 and goes to the work area's top left
  // corner.
  const Case cases[] = {
      {"1280x1024",
       {1280, 1024},
       {},
       {234, 210, 811, 604},
       {50, 102, 1180, 820},
       {456, 444, 368, 135},
       {450, 387, 380, 250}},
      // The game window is larger than the screen: shrunk to it, its title bar on screen.
      {"1024x768", {1024, 768}, {}, {106, 82, 811, 604}, {0, 0, 1024, 768}, {328, 316, 368, 135}, {322, 259, 380, 250}},
      {"1366x768 with a bottom panel",
       {1366, 768},
       {0, 0, 1366, 738},
       {277, 82, 811, 604},
       {93, 0, 1180, 738},
       {499, 316, 368, 135},
       {493, 259, 380, 250}},
      // Larger than everything: the lobby at the corner, the splash centred off screen.
      {"800x600 with a top panel",
       {800, 600},
       {0, 30, 800, 570},
       {0, 30, 811, 604},
       {0, 30, 800, 570},
       {216, 232, 368, 135},
       {210, 175, 380, 250}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own backend and Windows: on shared ones the second case would find its
    // windows already loaded, and Load would activate them instead of placing them anew.
    MemoryBackend screen_backend;
    Windows screen_windows{screen_backend, shell};
    // Screen and work area must be set before the first Load, because the rectangle is worked out
    // when the window is created.
    screen_backend.set_screen(c.screen);
    screen_backend.set_work_area(c.work_area);
    const std::pair<WindowKind, Rect> expected[] = {{WindowKind::Lobby, c.lobby},
                                                    {WindowKind::Game, c.game},
                                                    {WindowKind::CloseChoice, c.close_choice},
                                                    {WindowKind::Splash, c.splash}};
    for (const auto& [kind, rect] : expected) {
      screen_windows.Load(kind, false);
      EXPECT_EQ(screen_windows.GetRect(kind), rect) << memory::KindName(kind);
      EXPECT_EQ(screen_backend.Window(kind)->normal_rect(), rect) << "created there, not moved later";
    }
  }
}

TEST_F(WindowsTest, CentringAShownWindowKeepsItInsideTheWorkArea) {
  backend.set_screen({1366, 768});
  backend.set_work_area({0, 24, 1366, 744});
  windows.Load(WindowKind::Lobby, false);
  // Moves the window partly off the screen (its right edge at 900 + 811 = 1711), so that the
  // centring below has something to correct.
  windows.Move(WindowKind::Lobby, Rect{900, 500, 811, 604});
  windows.SetPositionState(WindowKind::Lobby, PositionState::Centred);
  // Centred on the screen the frame's top would be at 82, which is inside: kept.
  EXPECT_EQ(windows.GetRect(WindowKind::Lobby), (Rect{277, 82, 811, 604}));
  // Now the centred top of 82 lies above the work area, which starts at 100. The window is pushed
  // down to 100 and keeps its size, as 100 + 604 = 704 still fits above 768.
  backend.set_work_area({0, 100, 1366, 668});
  windows.SetPositionState(WindowKind::Lobby, PositionState::Centred);
  EXPECT_EQ(windows.GetRect(WindowKind::Lobby), (Rect{277, 100, 811, 604}));
  // The work area asked for is the one of the window's monitor.
  EXPECT_EQ(backend.work_area_queries().back(), (Rect{277, 82, 811, 604}));
}

TEST_F(WindowsTest, LoadingALoadedWindowRestoresOrActivatesItAndRaisesNothing) {
  windows.SetHandlers(WindowKind::Game, Recording(WindowKind::Game, "game"));
  windows.Load(WindowKind::Game, false);
  MemoryWindow* game = backend.Window(WindowKind::Game);
  // The first load may activate the window as well, so the check below compares against this count
  // instead of a fixed number.
  const int activations = game->activations();
  events.clear();

  windows.Load(WindowKind::Game, false);
  EXPECT_EQ(game->activations(), activations + 1);
  EXPECT_EQ(backend.windows_created(WindowKind::Game), 1);

  // Minimising may raise events of its own. The log is cleared after it, leaving just what the
  // restoring Load raises.
  windows.SetPositionState(WindowKind::Game, PositionState::Minimised);
  events.clear();
  windows.Load(WindowKind::Game, false);
  EXPECT_FALSE(game->IsMinimized());
  EXPECT_EQ(events, (std::vector<std::string>{"game size"}));  // the restore, but no second creation
  EXPECT_EQ(backend.windows_created(WindowKind::Game), 1);
}

TEST_F(WindowsTest, CloseTakesEffectOnlyAfterTheRunningHandlerHasReturned) {
  WindowHandlers game = Recording(WindowKind::Game, "game");
  bool loaded_after_close = false;
  // Close is called from inside the window's own handler, the case the delay exists for:
  // destroying at once would take the window away under the running click. At this point the
  // backend still has the window although IsLoaded already denies it.
  game.clicks.emplace("x", [&] {
    windows.Close(WindowKind::Game);
    loaded_after_close = backend.Window(WindowKind::Game) != nullptr;
    // A window waiting to be destroyed counts as not loaded.
    EXPECT_FALSE(windows.IsLoaded(WindowKind::Game));
  });
  windows.SetHandlers(WindowKind::Game, game);
  windows.Load(WindowKind::Game, false);
  // A second window stays open, so the game window is not the last one to go. It has no handlers
  // and adds nothing to the log.
  windows.Load(WindowKind::Lobby, false);
  backend.Window(WindowKind::Game)->Click("x");
  EXPECT_TRUE(loaded_after_close);
  // The click has returned, yet "destroying" has not been raised: the destruction waits for the
  // backend's pending work, which RunPending carries out.
  EXPECT_EQ(events.back(), "game shown");
  backend.RunPending();
  EXPECT_EQ(events.back(), "game destroying");
  EXPECT_EQ(backend.Window(WindowKind::Game), nullptr);
}

TEST_F(WindowsTest, CloseRequestAnswers) {
  struct Case {
    Reply reply;
    CloseReason reason;
    bool allowed;
    bool destroyed;
  } cases[] = {
      {std::nullopt, CloseReason::Request, true, true},     {true, CloseReason::Request, true, true},
      {false, CloseReason::Request, false, false},          {false, CloseReason::EndSession, false, false},
      {std::nullopt, CloseReason::EndSession, true, false},  // only asked; the session ends the process
  };
  for (const Case& c : cases) {
    WindowHandlers h;
    // The handler refers to the case in the array, which outlives the loop body. The next round's
    // SetHandlers replaces it.
    h.close_requested = [&c](CloseReason) { return c.reply; };
    windows.SetHandlers(WindowKind::Game, h);
    windows.Load(WindowKind::Game, false);
    // The answer comes back at once, but an allowed close destroys the window later, hence
    // RunPending before the next check.
    EXPECT_EQ(backend.Window(WindowKind::Game)->RequestClose(c.reason), c.allowed);
    backend.RunPending();
    EXPECT_EQ(backend.Window(WindowKind::Game) == nullptr, c.destroyed);
    // A refused close, or an end of session that was merely asked about, leaves the window alive.
    // It is closed here so that the next case's Load creates a new one.
    if (backend.Window(WindowKind::Game)) {
      windows.Close(WindowKind::Game);
      backend.RunPending();
    }
  }
}

TEST_F(WindowsTest, ModalLoadDisablesOtherWindowsAndGivesEachItsStateBack) {
  windows.Load(WindowKind::Lobby, false);
  windows.Load(WindowKind::Splash, false);
  windows.SetVisible(WindowKind::Splash, false);
  // Two windows with different states are needed: if the end of the modal load simply enabled
  // every window, the lobby's check would pass and this one would fail.
  backend.Window(WindowKind::Splash)->SetEnabled(false);  // was disabled before: stays so

  bool lobby_enabled_meanwhile = true;
  // Must be set before the modal Load, which does not return while its window exists. The callback
  // runs inside the nested loop, and its RequestClose is what lets that loop end.
  backend.WhileModal([&] {
    lobby_enabled_meanwhile = backend.Window(WindowKind::Lobby)->IsEnabled();
    backend.Window(WindowKind::CloseChoice)->RequestClose();
  });
  windows.Load(WindowKind::CloseChoice, true);

  EXPECT_FALSE(lobby_enabled_meanwhile);
  EXPECT_EQ(backend.Window(WindowKind::CloseChoice), nullptr);  // the load returned once it was gone
  EXPECT_TRUE(backend.Window(WindowKind::Lobby)->IsEnabled());
  EXPECT_FALSE(backend.Window(WindowKind::Splash)->IsEnabled());
  EXPECT_EQ(backend.nested_loops(), 1);
}

TEST_F(WindowsTest, PositionStates) {
  backend.set_screen({1280, 1024});
  windows.Load(WindowKind::Game, false);
  MemoryWindow* game = backend.Window(WindowKind::Game);

  windows.SetPositionState(WindowKind::Game, PositionState::Maximised);
  EXPECT_TRUE(game->IsMaximized());
  windows.SetPositionState(WindowKind::Game, PositionState::Normal);
  EXPECT_FALSE(game->IsMaximized());

  windows.Move(WindowKind::Game, {10, 20, 400, 300});
  windows.SetPositionState(WindowKind::Game, PositionState::Minimised);
  windows.SetPositionState(WindowKind::Game, PositionState::Centred);  // restores first, then centres
  EXPECT_FALSE(game->IsMinimized());
  // The moved size survives minimising and centring: (1280 - 400) / 2 = 440 and (1024 - 300) / 2 =
  // 362.
  EXPECT_EQ(windows.GetRect(WindowKind::Game), (Rect{440, 362, 400, 300}));

  // A frameless window has no maximised state: it is moved over the screen instead.
  windows.Load(WindowKind::Lobby, false);
  windows.SetPositionState(WindowKind::Lobby, PositionState::Maximised);
  EXPECT_FALSE(backend.Window(WindowKind::Lobby)->IsMaximized());
  EXPECT_EQ(windows.GetRect(WindowKind::Lobby), (Rect{0, 0, 1280, 1024}));
}

TEST_F(WindowsTest, PositionStateOnAHiddenWindowChangesNothing) {
  windows.Load(WindowKind::Game, false);
  windows.Move(WindowKind::Game, {10, 20, 400, 300});
  windows.SetVisible(WindowKind::Game, false);
  windows.SetPositionState(WindowKind::Game, PositionState::Centred);
  windows.SetPositionState(WindowKind::Game, PositionState::Minimised);
  // Showing the window proves that the two requests were dropped, not kept for later: it appears
  // neither minimised nor centred, at the rectangle given by Move.
  windows.SetVisible(WindowKind::Game, true);
  EXPECT_FALSE(backend.Window(WindowKind::Game)->IsMinimized());
  EXPECT_EQ(windows.GetRect(WindowKind::Game), (Rect{10, 20, 400, 300}));
}

TEST_F(WindowsTest, MoveToTheSameRectangleRaisesNothing) {
  windows.SetHandlers(WindowKind::Game, Recording(WindowKind::Game, "game"));
  windows.Load(WindowKind::Game, false);
  events.clear();
  windows.Move(WindowKind::Game, windows.GetRect(WindowKind::Game));
  EXPECT_TRUE(events.empty());
  Rect r = windows.GetRect(WindowKind::Game);
  // Only the left edge changes, so a position event is due and a size event is not.
  r.left += 5;
  windows.Move(WindowKind::Game, r);
  EXPECT_EQ(events, (std::vector<std::string>{"game position"}));
}

TEST_F(WindowsTest, ControlSizesAreClamped) {
  windows.Load(WindowKind::Game, false);
  // One value beyond each end of the range: the width of -5 becomes 0 and the height of 40000
  // becomes kMaxControlExtent. Each dimension is clamped separately.
  windows.SetControlSize(WindowKind::Game, "超文本浏览框1", {-5, 40000});
  EXPECT_EQ(windows.ControlSize(WindowKind::Game, "超文本浏览框1"), (Size{0, kMaxControlExtent}));
}

TEST_F(WindowsTest, BrowserAddressesWithoutASchemeOpenAsHttp) {
  windows.Load(WindowKind::Lobby, false);
  windows.SetBrowserAddress(WindowKind::Lobby, "www.demo.com/client/index_2_0.asp?tid=1");
  windows.SetBrowserAddress(WindowKind::Lobby, "localhost:8000/x");
  windows.SetBrowserAddress(WindowKind::Lobby, "https://a.b/");
  EXPECT_EQ(backend.Window(WindowKind::Lobby)->browser().navigations,
            (std::vector<std::string>{"http://www.demo.com/client/index_2_0.asp?tid=1", "http://localhost:8000/x",
                                      "https://a.b/"}));
}

TEST_F(WindowsTest, DuringANavigationTheAddressReadsAsItsTargetAndFalseCancels) {
  WindowHandlers h;
  std::string seen;
  // Reads the address from within the event, where it is the target and not yet the page shown. An
  // empty Reply lets the navigation go on; Reply{false} cancels it.
  h.browser_navigating = [&]() -> Reply {
    seen = windows.BrowserAddress(WindowKind::Lobby);
    return seen == "http://x/go.asp" ? Reply{false} : Reply{};
  };
  windows.SetHandlers(WindowKind::Lobby, h);
  windows.Load(WindowKind::Lobby, false);
  MemoryWindow* lobby = backend.Window(WindowKind::Lobby);
  EXPECT_TRUE(lobby->PageNavigates("http://x/a"));
  EXPECT_FALSE(lobby->PageNavigates("http://x/go.asp"));
  EXPECT_EQ(seen, "http://x/go.asp");
  EXPECT_EQ(windows.BrowserAddress(WindowKind::Lobby), "http://x/a");  // the page shown
}

TEST_F(WindowsTest, MessageBoxesAskWithTheSystemCaptionAndOnlyOkConsents) {
  backend.AnswerNextMessageBoxes({MessageBoxAnswer::Ok, MessageBoxAnswer::Cancel});
  EXPECT_TRUE(windows.Confirm("q1"));
  EXPECT_FALSE(windows.Confirm("q2"));
  EXPECT_FALSE(windows.Confirm("q3"));  // no answer scripted: the default button, Cancel
  windows.Notice("n");
  // Stops the test here if a box is missing, since the lines below index the list. The order is
  // q1, q2, q3, then the notice.
  ASSERT_EQ(backend.message_boxes().size(), 4u);
  EXPECT_EQ(backend.message_boxes()[0].caption, text::Texts().message_box_caption);
  EXPECT_EQ(backend.message_boxes()[2].kind, MessageBoxKind::Confirm);
  EXPECT_EQ(backend.message_boxes()[3].kind, MessageBoxKind::Notice);
}

TEST_F(WindowsTest, OpenInDefaultBrowserHandsOnOnlyWebAddresses) {
  struct Case {
    std::string address;
    std::optional<std::string> opened;
  } cases[] = {
      {"calc.exe", "http://calc.exe"},
      {"www.x.com", "http://www.x.com"},
      {"www.x.com:8080/a", "http://www.x.com:8080/a"},
      {"ftp://x.org/a", "ftp://x.org/a"},
      {"HTTPS://x.org/", "HTTPS://x.org/"},
      {"javascript:alert(1)", std::nullopt},
      {"mailto:a@b.c", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    shell.opened.clear();
    const bool result = windows.OpenInDefaultBrowser(c.address);
    if (c.opened) {
      EXPECT_TRUE(result) << c.address;
      EXPECT_EQ(shell.opened, std::vector<std::string>{*c.opened}) << c.address;
    } else {
      EXPECT_FALSE(result) << c.address;
      // A refused address must not reach the shell at all; a false result alone would not show
      // that.
      EXPECT_TRUE(shell.opened.empty()) << c.address;
    }
  }
}

TEST_F(WindowsTest, HotkeyIdentifiersAreIssuedInSequenceAndFailuresUseTheirNumberUp) {
  windows.Load(WindowKind::Game, false);
  // Another holder of this key makes the second registration fail. That attempt still uses up
  // 33002, so the next success gets 33003. The same key with a different modifier is a separate
  // hotkey and can be registered.
  backend.HoldKeyElsewhere(kModifierNone, 122);
  EXPECT_EQ(windows.RegisterHotkey(WindowKind::Game, kModifierNone, 116), 33001);
  EXPECT_EQ(windows.RegisterHotkey(WindowKind::Game, kModifierNone, 122), 0);
  EXPECT_EQ(windows.RegisterHotkey(WindowKind::Game, kModifierControl, 122), 33003);
  windows.ReleaseHotkey(WindowKind::Game, 33001);
  // The same key is free again after the release, but it gets the new number 33004 and not its old
  // 33001, so a late message for the old identifier cannot be mistaken for the new hotkey.
  EXPECT_EQ(windows.RegisterHotkey(WindowKind::Game, kModifierNone, 116), 33004);
}

TEST_F(WindowsTest, ExitReleasesEveryWindowQuietly) {
  windows.SetHandlers(WindowKind::Game, Recording(WindowKind::Game, "game"));
  windows.Load(WindowKind::Game, false);
  // Drops the events of loading. Anything logged from here on, "destroying" included, would come
  // from ExitProcess.
  events.clear();
  windows.ExitProcess(0);
  EXPECT_EQ(backend.exit_code(), 0);
  EXPECT_EQ(backend.Window(WindowKind::Game), nullptr);
  EXPECT_TRUE(events.empty());  // no window was asked or told
}

TEST_F(WindowsTest, TheLoopEndsWhenNoWindowIsLeft) {
  windows.Load(WindowKind::Game, false);
  // RunMessageLoop blocks while a window is left, so the close is queued first and runs inside the
  // loop. The window has no close handler, which means the request is granted.
  backend.WhileModal([&] { backend.Window(WindowKind::Game)->RequestClose(); });
  windows.RunMessageLoop();
  EXPECT_EQ(backend.Window(WindowKind::Game), nullptr);
}

TEST(AutoReloadLimit, AllowsAFewReloadsInAnyMinute) {
  struct Step {
    double at;
    bool allowed;
  };
  // The steps build on each other. A reload exactly 60 seconds old no longer counts: at 160 the
  // one from 100 drops out. Refused attempts are not recorded; if 131 and 159 counted, 160 would
  // be refused. At 162 the reloads of 130, 160 and 161 fill the bound of three. At 50 all recorded
  // times lie in the future and are discarded, as otherwise a clock set back could block reloading
  // for a long time.
  const Step steps[] = {
      {100, true},  {101, true},  {130, true},  // three in a row
      {131, false}, {159, false},               // a fourth within the minute of the first
      {160, true},                              // the first is a minute old: room for one
      {161, true},                              // the second has gone too
      {162, false},                             // the third (130) is still within the minute
      {50, true},                               // the clock set back: a fresh start
  };
  AutoReloadLimit limit;
  for (const Step& step : steps) EXPECT_EQ(limit.Allow(step.at), step.allowed) << "at " << step.at;
}

TEST_F(WindowsTest, APageProcessEndReachesOnlyAHandlerOfALivingWindow) {
  int ended = 0;
  WindowHandlers handlers;
  handlers.browser_process_ended = [&] {
    ++ended;
    return PageProcessEndCourse{.reloaded = true, .offered = {}};
  };
  windows.SetHandlers(WindowKind::Game, handlers);
  windows.Load(WindowKind::Game, false);
  EXPECT_TRUE(backend.Window(WindowKind::Game)->PageProcessEnds());
  EXPECT_EQ(ended, 1);
  // The handler reported a reload, so the window must not put its own page over the one being
  // loaded.
  EXPECT_EQ(backend.Window(WindowKind::Game)->browser().own_page, "");

  // Without a handler the window does nothing, and says so.
  windows.SetHandlers(WindowKind::Game, WindowHandlers{});
  // The empty set replaced the handlers of a window already open: handlers are looked up when the
  // event comes, not fixed at loading.
  EXPECT_FALSE(backend.Window(WindowKind::Game)->PageProcessEnds());
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(backend.Window(WindowKind::Game)->browser().own_page, "");
}

TEST_F(WindowsTest, APageProcessEndThatIsNotReloadedShowsTheProgramsPageOfferingTheAddress) {
  windows.SetSiteTitle(text::Gbk("demo游戏盒子"));
  const struct {
    std::string offered, link;
  } cases[] = {
      {"http://www.demo.com/go.asp?game=1&x=2", "href=\"http://www.demo.com/go.asp?game=1&amp;x=2\""},
      {"www.demo.com/client/index_2_0.asp?tid=1", "href=\"http://www.demo.com/client/index_2_0.asp?tid=1\""},
      {"", ""},  // nothing to offer: the page without its button
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offered);
    WindowHandlers handlers;
    handlers.browser_process_ended = [&] { return PageProcessEndCourse{.reloaded = false, .offered = c.offered}; };
    windows.SetHandlers(WindowKind::Game, handlers);
    windows.Load(WindowKind::Game, false);  // the second time it is the same window
    MemoryWindow* game = backend.Window(WindowKind::Game);
    // False means that no page was reloaded, even though the window now shows a page of its own.
    EXPECT_FALSE(game->PageProcessEnds());
    const std::string& page = game->browser().own_page;
    EXPECT_NE(page.find("<title>" + text::Gbk("demo游戏盒子") + "</title>"), std::string::npos);
    EXPECT_NE(page.find(text::Texts().load_failed_page_stopped), std::string::npos);
    // Ties the button to the address in both directions: present when there is something to offer,
    // absent when `offered` is empty.
    EXPECT_EQ(page.find("<a class=\"reload\"") != std::string::npos, !c.link.empty());
    if (!c.link.empty()) {
      EXPECT_NE(page.find(c.link), std::string::npos);
    }
  }
}

TEST_F(WindowsTest, ANewWindowsAddressOpensOutsideOnlyForTheWebsTwoSchemes) {
  windows.Load(WindowKind::Lobby, false);
  MemoryWindow* lobby = backend.Window(WindowKind::Lobby);
  struct Case {
    std::string address;
    bool opened;
  } cases[] = {
      {"http://www.x.com/a?b=1&c=2", true},
      {"HTTPS://www.x.com/", true},
      {"ftp://files.x.com/a.zip", false},
      {"javascript:alert(1)", false},
      {"about:blank", false},
      {"file:///etc/passwd", false},
      {"www.x.com", false},  // an engine's request always has its scheme
      {"", false},
  };
  for (const Case& c : cases) {
    shell.opened.clear();
    EXPECT_EQ(lobby->PageOpensOutside(c.address), c.opened) << c.address;
    EXPECT_EQ(shell.opened, c.opened ? std::vector<std::string>{c.address} : std::vector<std::string>{}) << c.address;
  }
  // A default browser that does not open: nothing is reported as opened.
  shell.open_succeeds = false;
  EXPECT_FALSE(lobby->PageOpensOutside("http://www.x.com/"));
}

TEST_F(WindowsTest, AFailedPageIsReplacedByThePageOfTheSitesTitle) {
  windows.SetSiteTitle(text::Gbk("demo游戏盒子"));
  windows.Load(WindowKind::Game, false);
  // The page is built from three inputs: the site's title set above, the kind of failure, which
  // selects the explaining text, and the failed address, which becomes the link for trying again.
  const std::string page =
      backend.Window(WindowKind::Game)->PageFailsToLoad("http://www.demo.com/go.asp?game=1", LoadFailure::TimedOut);
  EXPECT_NE(page.find("<title>" + text::Gbk("demo游戏盒子") + "</title>"), std::string::npos);
  EXPECT_NE(page.find(text::Texts().load_failed_heading), std::string::npos);
  EXPECT_NE(page.find(text::Texts().load_failed_timed_out), std::string::npos);
  EXPECT_NE(page.find("href=\"http://www.demo.com/go.asp?game=1\""), std::string::npos);
}

}  // namespace
}  // namespace gamebox::ui
