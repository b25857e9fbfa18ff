#include "game/game_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/memory/fake_services.h"
#include "text/system_texts.h"
#include "ui/backends/memory/memory_backend.h"
#include "ui/resources/resources.h"
#include "ui/templates/names.h"

namespace gamebox::game {

// What no event shows, or reaches: the place saved before full screen, the hint
// shown once per window, and the boss key with no game window at all.
class GameWindowPeer {
 public:
  static ui::Rect SavedGeometry(const GameWindow& game) { return game.saved_geometry_; }
  static bool HideHintShown(const GameWindow& game) { return game.hide_hint_shown_; }
  static ui::NativeHandle FindGameWindowByCaption(GameWindow& game) { return game.FindGameWindowByCaption(); }
  static void ToggleBossKey(GameWindow& game) { game.ToggleBossKey(); }
};

namespace {

using platform::memory::FakeServices;
using ui::MessageBoxAnswer;
using ui::MessageBoxKind;
using ui::PositionState;
using ui::Rect;
using ui::Size;
using ui::WindowKind;
using ui::memory::MemoryBackend;
using ui::memory::MemoryWindow;

constexpr int kNone = ui::kModifierNone;
constexpr int kCtrl = ui::kModifierControl;
const std::string kGameAddress = "http://game.test/go.asp?id=7";
// Where the template centres the game window on the 1920 × 1080 screen.
constexpr Rect kCentred{370, 130, 1180, 820};
constexpr Rect kScreen{0, 0, 1920, 1080};

const text::SystemTexts& T() { return text::Texts(); }

class GameWindowTest : public testing::Test {
 protected:
  GameWindowTest() {
    site_.box_title = "qolvi" + T().box_title_suffix;
    game_.Bind();
    windows_.Load(WindowKind::Lobby, false);
  }

  // The lobby's hand-off.
  void OpenGame(const std::string& address = kGameAddress) { game_.HandOff(address); }
  MemoryWindow& Game() {
    MemoryWindow* w = backend_.Window(WindowKind::Game);
    if (w == nullptr) {
      ADD_FAILURE() << "no game window";
      std::abort();
    }
    return *w;
  }
  bool GameLoaded() const { return windows_.IsLoaded(WindowKind::Game); }
  bool GameVisible() const { return windows_.IsVisible(WindowKind::Game); }
  bool LobbyVisible() const { return windows_.IsVisible(WindowKind::Lobby); }
  Rect GameRect() const { return windows_.GetRect(WindowKind::Game); }
  Size BrowserSize() const { return windows_.ControlSize(WindowKind::Game, ui::names::kBrowser); }
  std::string Caption() const { return windows_.Caption(WindowKind::Game); }
  bool Press(int modifiers, int key) { return Game().PressHotkey(modifiers, key); }
  bool PressF5() { return Press(kNone, kVirtualKeyF5); }
  bool PressF11() { return Press(kNone, kVirtualKeyF11); }
  bool PressEsc() { return Press(kNone, kVirtualKeyEsc); }
  bool PressBossKey() { return Press(kCtrl, kVirtualKeyF11); }
  // The identifier the key was registered under; 0 when its registration failed.
  int HotkeyId(int modifiers, int key) {
    for (const auto& [id, combination] : Game().hotkeys()) {
      if (combination == std::pair{modifiers, key}) return id;
    }
    return 0;
  }
  Rect SavedGeometry() const { return GameWindowPeer::SavedGeometry(game_); }
  bool HideHintShown() const { return GameWindowPeer::HideHintShown(game_); }
  // The tray's "show" brings the hidden window back in its normal state.
  void ShowFromTray() {
    windows_.SetPositionState(WindowKind::Game, PositionState::Normal);
    windows_.SetVisible(WindowKind::Game, true);
  }
  // The close box answered with `answer`; the window goes once the event is over.
  bool CloseGame(MessageBoxAnswer answer) {
    backend_.AnswerNextMessageBoxes({answer});
    const bool allowed = Game().RequestClose();
    backend_.RunPending();
    return allowed;
  }
  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : backend_.message_boxes()) texts.push_back(box.text);
    return texts;
  }
  const std::vector<std::string>& Navigations() { return Game().browser().navigations; }
  const platform::memory::FakeMuteState& Mute() const { return fakes_.mixer.state; }
  // Position of the first log entry equal to `entry` at or after `from`; the log's size when none.
  std::size_t LogIndex(const std::string& entry, std::size_t from = 0) const {
    const auto& log = backend_.log();
    const auto start = log.begin() + static_cast<long>(std::min(from, log.size()));
    return static_cast<std::size_t>(std::find(start, log.end(), entry) - log.begin());
  }

  MemoryBackend backend_;
  FakeServices fakes_;
  ui::Windows windows_{backend_, fakes_.shell};
  portal::SiteValues site_;
  GameWindow game_{site_, windows_, fakes_.services};
};

// ---- Creation and captions ----

TEST_F(GameWindowTest, CreationRunsItsStepsInOrderBeforeTheFirstShow) {
  // An earlier window leaves the hint shown, itself hidden and full screen on, with
  // the place it had before.
  OpenGame();
  Game().UserResizes(Rect{5, 6, 700, 500});
  backend_.AnswerNextMessageBoxes({MessageBoxAnswer::Ok});
  EXPECT_FALSE(Game().PageNavigates("javascript:veryqolvi_hiddon"));
  PressF11();
  EXPECT_TRUE(CloseGame(MessageBoxAnswer::Ok));
  ASSERT_TRUE(HideHintShown());
  ASSERT_TRUE(game_.IsBossHidden());
  ASSERT_TRUE(game_.IsFullScreen());
  ASSERT_EQ(SavedGeometry(), (Rect{5, 6, 700, 500}));
  ASSERT_EQ(Mute().muted, false);
  const int binds_before = Mute().binds;
  const std::size_t writes_before = Mute().writes.size();
  const std::size_t log_before = backend_.log().size();

  // Step 8 hides the lobby: everything before it is done, nothing after it yet.
  struct AtLobbyHidden {
    bool game_open;
    bool hide_hint_shown;
    bool icon_set;
    std::vector<std::string> navigations;
    std::string caption;
    std::size_t hotkeys;
    Size browser;
    bool boss_hidden;
    int mixer_binds;
  };
  std::optional<AtLobbyHidden> seen;
  ui::WindowHandlers lobby;
  lobby.hidden = [&] {
    MemoryWindow& g = Game();
    const auto icon = ui::ProgramIconBytes();
    seen = AtLobbyHidden{game_.GameOpen(),
                         HideHintShown(),
                         !g.icon().empty() && std::equal(icon.begin(), icon.end(), g.icon().begin(), g.icon().end()),
                         g.browser().navigations,
                         g.Caption(),
                         g.hotkeys().size(),
                         BrowserSize(),
                         game_.IsBossHidden(),
                         Mute().binds - binds_before};
  };
  windows_.SetHandlers(WindowKind::Lobby, lobby);

  OpenGame();

  ASSERT_TRUE(seen.has_value());
  EXPECT_TRUE(seen->game_open);
  EXPECT_FALSE(seen->hide_hint_shown);
  EXPECT_TRUE(seen->icon_set);
  EXPECT_EQ(seen->navigations, std::vector<std::string>{kGameAddress});
  EXPECT_EQ(seen->caption, site_.box_title + T().creation_hint);
  EXPECT_EQ(seen->hotkeys, 4u);
  EXPECT_EQ(seen->browser, (Size{1180, 790}));
  EXPECT_TRUE(seen->boss_hidden);
  EXPECT_EQ(seen->mixer_binds, 0);

  EXPECT_FALSE(game_.IsBossHidden());
  EXPECT_EQ(Mute().binds, binds_before + 1);
  // The earlier window's end gave back the sound its hide took: the first show has none to give.
  EXPECT_TRUE(std::vector<bool>(Mute().writes.begin() + static_cast<long>(writes_before), Mute().writes.end()).empty());
  EXPECT_EQ(Mute().muted, false);
  EXPECT_LT(LogIndex("hide Lobby", log_before), LogIndex("show Game", log_before));
  EXPECT_TRUE(GameVisible());
  EXPECT_FALSE(LobbyVisible());
  // Full screen and its saved place outlive windows.
  EXPECT_TRUE(game_.IsFullScreen());
  EXPECT_EQ(SavedGeometry(), (Rect{5, 6, 700, 500}));
  EXPECT_EQ(Game().border_style(), ui::kBorderSizing);
}

TEST_F(GameWindowTest, CaptionIsBoxTitleThenPageTitleWithTheHotkeyHint) {
  OpenGame();
  const std::string box = site_.box_title;
  const std::string before = Caption();
  ASSERT_EQ(before.size(), box.size() + 95);
  EXPECT_EQ(before.substr(0, box.size()), box);
  EXPECT_EQ(before.substr(box.size(), 21), std::string(21, ' '));
  EXPECT_NE(before[box.size() + 21], ' ');

  Game().PageTitleChanges("Dragon Realm");
  const std::string after = Caption();
  ASSERT_EQ(after.size(), 12u + 94);
  EXPECT_EQ(after.substr(0, 12), "Dragon Realm");
  EXPECT_EQ(after.substr(12, 20), std::string(20, ' '));
  EXPECT_NE(after[32], ' ');
  // The same hint text after the blanks.
  EXPECT_EQ(after.substr(32), before.substr(box.size() + 21));
  EXPECT_EQ(after.find(box), std::string::npos);

  const std::string gbk_title = text::Gbk("第二关");
  Game().PageTitleChanges(gbk_title);
  EXPECT_EQ(Caption(), gbk_title + T().title_hint);
}

// ---- Browser fit ----

TEST_F(GameWindowTest, BrowserFollowsTheOuterWindowThroughMinimiseRestoreAndResize) {
  OpenGame();
  EXPECT_EQ(BrowserSize(), (Size{1180, 790}));

  windows_.SetPositionState(WindowKind::Game, PositionState::Minimised);
  // The minimised rectangle is 160 × 28; 28 − 30 comes out as 0.
  EXPECT_EQ(BrowserSize(), (Size{160, 0}));
  windows_.SetPositionState(WindowKind::Game, PositionState::Normal);
  EXPECT_EQ(BrowserSize(), (Size{1180, 790}));

  Game().UserResizes(Rect{10, 20, 800, 600});
  EXPECT_EQ(BrowserSize(), (Size{800, 570}));
  windows_.SetPositionState(WindowKind::Game, PositionState::Maximised);
  EXPECT_EQ(BrowserSize(), (Size{1920, 1050}));
}

TEST_F(GameWindowTest, FullScreenCoversTheScreenAndLeavingRestoresPlaceFrameAndFit) {
  OpenGame();
  Game().UserResizes(Rect{100, 50, 1000, 700});

  EXPECT_TRUE(PressF11());
  EXPECT_TRUE(game_.IsFullScreen());
  EXPECT_EQ(SavedGeometry(), (Rect{100, 50, 1000, 700}));
  EXPECT_EQ(Game().border_style(), ui::kBorderNone);
  EXPECT_EQ(GameRect(), kScreen);
  EXPECT_EQ(BrowserSize(), (Size{1920, 1080}));

  // Esc is the same toggle.
  EXPECT_TRUE(PressEsc());
  EXPECT_FALSE(game_.IsFullScreen());
  EXPECT_EQ(Game().border_style(), ui::kBorderSizing);
  EXPECT_EQ(GameRect(), (Rect{100, 50, 1000, 700}));
  EXPECT_EQ(BrowserSize(), (Size{1000, 670}));

  // Esc outside full screen enters it, saving the place the window has now.
  Game().UserResizes(Rect{200, 100, 900, 600});
  EXPECT_TRUE(PressEsc());
  EXPECT_TRUE(game_.IsFullScreen());
  EXPECT_EQ(GameRect(), kScreen);
  EXPECT_EQ(BrowserSize(), (Size{1920, 1080}));
  EXPECT_TRUE(PressF11());
  EXPECT_EQ(GameRect(), (Rect{200, 100, 900, 600}));
  EXPECT_EQ(BrowserSize(), (Size{900, 570}));
}

// The page's requestFullscreen() and exitFullscreen() against F11, Esc and "full": every
// way out ends the page's own full screen too; the page leaves only what it entered.
TEST_F(GameWindowTest, APagesFullScreenIsTheWindowsFullScreen) {
  enum class Step { PageEnters, PageLeaves, F11, Esc, Full, Reload };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    bool full_screen;
    int page_full_screen_ends;  // the window told the page to leave its full screen
  };
  const Case cases[] = {
      {"page enters", {Step::PageEnters}, true, 0},
      {"page enters and leaves", {Step::PageEnters, Step::PageLeaves}, false, 1},
      {"page enters, Esc", {Step::PageEnters, Step::Esc}, false, 1},
      {"page enters, F11", {Step::PageEnters, Step::F11}, false, 1},
      {"page enters, full", {Step::PageEnters, Step::Full}, false, 1},
      {"page enters, Esc, F11", {Step::PageEnters, Step::Esc, Step::F11}, true, 1},
      {"page enters, F5, F11", {Step::PageEnters, Step::Reload, Step::PageLeaves, Step::F11}, true, 1},
      {"page enters twice", {Step::PageEnters, Step::PageEnters}, true, 0},
      {"F11, page enters and leaves", {Step::F11, Step::PageEnters, Step::PageLeaves}, true, 0},
      {"page leaves alone", {Step::PageLeaves}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (GameLoaded()) {
      if (game_.IsFullScreen()) PressF11();
      ASSERT_TRUE(CloseGame(MessageBoxAnswer::Ok));
    }
    OpenGame();
    Game().UserResizes(Rect{100, 50, 1000, 700});
    for (Step step : c.steps) {
      switch (step) {
        case Step::PageEnters: EXPECT_TRUE(Game().PageAsksFullScreen(true)); break;
        case Step::PageLeaves: EXPECT_TRUE(Game().PageAsksFullScreen(false)); break;
        case Step::F11: PressF11(); break;
        case Step::Esc: PressEsc(); break;
        case Step::Full: EXPECT_FALSE(Game().PageNavigates("javascript:veryqolvi_full")); break;
        case Step::Reload:
          backend_.AnswerNextMessageBoxes({MessageBoxAnswer::Ok});
          PressF5();
          break;
      }
    }
    EXPECT_EQ(game_.IsFullScreen(), c.full_screen);
    EXPECT_EQ(GameRect(), c.full_screen ? kScreen : (Rect{100, 50, 1000, 700}));
    EXPECT_EQ(Game().border_style(), c.full_screen ? ui::kBorderNone : ui::kBorderSizing);
    EXPECT_EQ(BrowserSize(), c.full_screen ? (Size{1920, 1080}) : (Size{1000, 670}));
    EXPECT_EQ(Game().browser().full_screen_ends, c.page_full_screen_ends);
  }
}

TEST_F(GameWindowTest, OnASmallScreenTheWindowIsShrunkToTheWorkAreaWithTheBrowserFitted) {
  backend_.set_screen({1366, 768});
  backend_.set_work_area({0, 0, 1366, 738});
  OpenGame();
  EXPECT_EQ(GameRect(), (Rect{93, 0, 1180, 738}));
  EXPECT_EQ(BrowserSize(), (Size{1180, 708}));

  // Full screen is the whole screen, panel included; leaving comes back exactly.
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    PressF11();
    EXPECT_EQ(GameRect(), (Rect{0, 0, 1366, 768}));
    EXPECT_EQ(BrowserSize(), (Size{1366, 768}));
    PressF11();
    EXPECT_EQ(GameRect(), (Rect{93, 0, 1180, 738}));
    EXPECT_EQ(BrowserSize(), (Size{1180, 708}));
  }
}

TEST_F(GameWindowTest, LeavingFullScreenBringsASavedPlaceOffTheWorkAreaBackInside) {
  OpenGame();
  // The player dragged the window half under the bottom panel.
  backend_.set_work_area({0, 0, 1920, 1040});
  Game().UserResizes(Rect{700, 600, 1000, 700});
  PressF11();
  EXPECT_EQ(SavedGeometry(), (Rect{700, 600, 1000, 700}));
  PressF11();
  EXPECT_EQ(GameRect(), (Rect{700, 340, 1000, 700}));
  EXPECT_EQ(BrowserSize(), (Size{1000, 670}));

  // A place saved on a larger screen, then the screen shrank: the size shrinks too.
  backend_.set_work_area({0, 0, 2560, 1440});
  Game().UserResizes(Rect{-40, -10, 2000, 1100});
  PressF11();
  EXPECT_EQ(SavedGeometry(), (Rect{-40, -10, 2000, 1100}));
  backend_.set_work_area({0, 0, 1920, 1040});
  PressF11();
  EXPECT_EQ(GameRect(), (Rect{0, 0, 1920, 1040}));
  EXPECT_EQ(BrowserSize(), (Size{1920, 1010}));
}

// ---- Hotkeys ----

TEST_F(GameWindowTest, EachWindowRegistersFourNewHotkeysAndReleasesThemWhenDestroyed) {
  OpenGame();
  EXPECT_EQ(HotkeyId(kNone, kVirtualKeyF5), 33001);
  EXPECT_EQ(HotkeyId(kNone, kVirtualKeyF11), 33002);
  EXPECT_EQ(HotkeyId(kCtrl, kVirtualKeyF11), 33003);
  EXPECT_EQ(HotkeyId(kNone, kVirtualKeyEsc), 33004);
  const std::map<int, std::pair<int, int>> first{
      {33001, {kNone, 116}}, {33002, {kNone, 122}}, {33003, {kCtrl, 122}}, {33004, {kNone, 27}}};
  EXPECT_EQ(Game().hotkeys(), first);

  // Step 3 of the destruction shows the lobby: the hotkeys are gone by then.
  std::optional<std::size_t> hotkeys_when_lobby_shown;
  std::optional<bool> game_open_when_lobby_shown;
  ui::WindowHandlers lobby;
  lobby.shown = [&] {
    hotkeys_when_lobby_shown = Game().hotkeys().size();
    game_open_when_lobby_shown = game_.GameOpen();
  };
  windows_.SetHandlers(WindowKind::Lobby, lobby);

  EXPECT_TRUE(CloseGame(MessageBoxAnswer::Ok));
  EXPECT_FALSE(GameLoaded());
  EXPECT_EQ(hotkeys_when_lobby_shown, 0u);
  EXPECT_EQ(game_open_when_lobby_shown, false);
  EXPECT_TRUE(LobbyVisible());
  EXPECT_EQ(Mute().releases, 1);

  OpenGame();
  EXPECT_EQ(HotkeyId(kNone, kVirtualKeyF5), 33005);
  EXPECT_EQ(HotkeyId(kNone, kVirtualKeyF11), 33006);
  EXPECT_EQ(HotkeyId(kCtrl, kVirtualKeyF11), 33007);
  EXPECT_EQ(HotkeyId(kNone, kVirtualKeyEsc), 33008);
  EXPECT_EQ(Game().hotkeys().size(), 4u);
  EXPECT_EQ(Mute().binds, 2);
  EXPECT_TRUE(PressF11());
  EXPECT_TRUE(game_.IsFullScreen());
}

TEST_F(GameWindowTest, KeyHeldElsewhereDoesNothingAndTheOthersWork) {
  backend_.HoldKeyElsewhere(kNone, kVirtualKeyF11);
  OpenGame();
  EXPECT_EQ(HotkeyId(kNone, kVirtualKeyF5), 33001);
  EXPECT_EQ(HotkeyId(kNone, kVirtualKeyF11), 0);
  EXPECT_EQ(HotkeyId(kCtrl, kVirtualKeyF11), 33003);  // the failed one used up its number
  EXPECT_EQ(HotkeyId(kNone, kVirtualKeyEsc), 33004);

  EXPECT_FALSE(PressF11());
  EXPECT_FALSE(game_.IsFullScreen());
  EXPECT_EQ(GameRect(), kCentred);

  EXPECT_TRUE(PressEsc());
  EXPECT_TRUE(game_.IsFullScreen());
  EXPECT_TRUE(PressBossKey());
  EXPECT_FALSE(GameVisible());
  EXPECT_TRUE(PressF5());
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{T().confirm_reload_game});
}

TEST_F(GameWindowTest, EscHeldElsewhereReachesTheWindowAndAsksBeforeClosing) {
  backend_.HoldKeyElsewhere(kNone, kVirtualKeyEsc);
  OpenGame();
  EXPECT_EQ(HotkeyId(kNone, kVirtualKeyEsc), 0);
  EXPECT_FALSE(PressEsc());
  // The window's own Esc is a close request.
  EXPECT_FALSE(CloseGame(MessageBoxAnswer::Cancel));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{T().confirm_close_game});
  EXPECT_TRUE(GameLoaded());
  EXPECT_FALSE(game_.IsFullScreen());
}

// ---- Boss key ----

TEST_F(GameWindowTest, BossKeyHidesAndMutesThenShowsNormalAndUnmutes) {
  OpenGame();
  windows_.SetPositionState(WindowKind::Game, PositionState::Minimised);
  const int activations = Game().activations();

  EXPECT_TRUE(PressBossKey());
  EXPECT_FALSE(GameVisible());
  EXPECT_TRUE(game_.IsBossHidden());
  EXPECT_EQ(Mute().muted, true);
  EXPECT_FALSE(LobbyVisible());

  EXPECT_TRUE(PressBossKey());
  EXPECT_TRUE(GameVisible());
  EXPECT_FALSE(Game().IsMinimized());
  EXPECT_GT(Game().activations(), activations);
  EXPECT_EQ(BrowserSize(), (Size{1180, 790}));
  EXPECT_FALSE(game_.IsBossHidden());
  // The boss key mutes and its show unmutes, once each; the first show wrote nothing.
  EXPECT_EQ(Mute().writes, (std::vector<bool>{true, false}));
}

TEST_F(GameWindowTest, TrayShowLeavesBossHiddenSoTheNextBossKeyOnlyClearsIt) {
  OpenGame();
  PressBossKey();
  ShowFromTray();
  EXPECT_TRUE(GameVisible());
  EXPECT_EQ(Mute().muted, false);
  EXPECT_TRUE(game_.IsBossHidden());

  PressBossKey();
  EXPECT_TRUE(GameVisible());
  EXPECT_FALSE(Game().IsMinimized());
  EXPECT_FALSE(game_.IsBossHidden());
  EXPECT_EQ(Mute().muted, false);

  PressBossKey();
  EXPECT_FALSE(GameVisible());
  EXPECT_TRUE(game_.IsBossHidden());
  EXPECT_EQ(Mute().muted, true);
}

// The boss key and "hiddon" pressed while one of the game's questions is open take the
// question off the screen with the window; every show brings it back.
TEST_F(GameWindowTest, AHideTakesTheOpenQuestionsWithItAndAShowBringsThemBack) {
  enum class Ask { Reload, Close };
  enum class Show { BossKey, Tray };
  struct Case {
    const char* name;
    Ask ask;
    Show show;
  };
  const Case cases[] = {
      {"reload question, boss key back", Ask::Reload, Show::BossKey},
      {"reload question, tray back", Ask::Reload, Show::Tray},
      {"close question, boss key back", Ask::Close, Show::BossKey},
      {"close question, tray back", Ask::Close, Show::Tray},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenGame();
    if (game_.IsBossHidden()) PressBossKey();  // the tray leaves the mark behind
    ASSERT_TRUE(GameVisible());
    std::vector<bool> before, hidden, shown;
    backend_.OnNextMessageBox([&] {
      before = backend_.open_boxes_shown();
      PressBossKey();
      hidden = backend_.open_boxes_shown();
      EXPECT_FALSE(GameVisible());
      if (c.show == Show::BossKey) {
        PressBossKey();
      } else {
        ShowFromTray();
      }
      shown = backend_.open_boxes_shown();
      EXPECT_TRUE(GameVisible());
      return MessageBoxAnswer::Cancel;
    });
    if (c.ask == Ask::Reload) {
      PressF5();
    } else {
      EXPECT_FALSE(Game().RequestClose());
    }
    EXPECT_EQ(before, std::vector<bool>{true});
    EXPECT_EQ(hidden, std::vector<bool>{false});
    EXPECT_EQ(shown, std::vector<bool>{true});
    EXPECT_TRUE(GameLoaded());
  }

  // A question asked while the window is hidden is on screen: nothing hid it.
  PressBossKey();
  std::vector<bool> asked_hidden;
  backend_.OnNextMessageBox([&] {
    asked_hidden = backend_.open_boxes_shown();
    return MessageBoxAnswer::Cancel;
  });
  PressF5();
  EXPECT_EQ(asked_hidden, std::vector<bool>{true});

  // The window closed (log-off) while hidden under a question gives the question back.
  std::vector<bool> after_close;
  PressBossKey();
  backend_.OnNextMessageBox([&] {
    PressBossKey();
    Game().RequestClose(ui::CloseReason::Request);  // its own question: OK
    backend_.RunPending();
    after_close = backend_.open_boxes_shown();
    return MessageBoxAnswer::Cancel;
  });
  backend_.AnswerNextMessageBoxes({MessageBoxAnswer::Ok});
  PressF5();
  EXPECT_FALSE(GameLoaded());
  EXPECT_EQ(after_close, std::vector<bool>{true});
}

TEST_F(GameWindowTest, F5WhileTheReloadQuestionIsOpenAsksNothingMore) {
  OpenGame();
  backend_.OnNextMessageBox([&] {
    PressF5();
    PressF5();
    EXPECT_FALSE(Game().PageNavigates("javascript:veryqolvi_refresh"));
    return MessageBoxAnswer::Ok;
  });
  PressF5();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{T().confirm_reload_game});
  EXPECT_EQ(Navigations(), (std::vector<std::string>{kGameAddress, kGameAddress}));

  // Once answered, F5 asks again; the close question still opens over a reload question.
  backend_.OnNextMessageBox([&] {
    EXPECT_FALSE(Game().RequestClose());  // its own question, answered Cancel
    return MessageBoxAnswer::Cancel;
  });
  backend_.AnswerNextMessageBoxes({MessageBoxAnswer::Cancel});
  PressF5();
  EXPECT_EQ(MessageTexts(),
            (std::vector<std::string>{T().confirm_reload_game, T().confirm_reload_game, T().confirm_close_game}));
}

TEST_F(GameWindowTest, KeysActOnTheHiddenWindowWithoutShowingIt) {
  OpenGame();
  PressBossKey();

  PressF11();
  EXPECT_FALSE(GameVisible());
  EXPECT_EQ(GameRect(), kScreen);
  EXPECT_EQ(Game().border_style(), ui::kBorderNone);
  PressF11();
  EXPECT_FALSE(GameVisible());
  EXPECT_EQ(GameRect(), kCentred);
  EXPECT_EQ(Game().border_style(), ui::kBorderSizing);

  backend_.AnswerNextMessageBoxes({MessageBoxAnswer::Ok});
  PressF5();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{T().confirm_reload_game});
  EXPECT_EQ(Navigations(), (std::vector<std::string>{kGameAddress, kGameAddress}));
  EXPECT_FALSE(GameVisible());
  EXPECT_EQ(Mute().muted, true);
}

TEST_F(GameWindowTest, AnotherWindowWithTheSameCaptionTakesTheShowWindow) {
  OpenGame();
  backend_.AddForeignWindow(Caption(), /*before_ours=*/true);
  PressBossKey();
  EXPECT_NE(LogIndex("showwindow foreign"), backend_.log().size());
  EXPECT_TRUE(GameVisible());
  // The state and the mute change all the same.
  EXPECT_TRUE(game_.IsBossHidden());
  EXPECT_EQ(Mute().muted, true);
}

TEST_F(GameWindowTest, WithoutAGameWindowNothingIsFoundByCaption) {
  // The lobby has no caption here; an empty caption must not find it.
  EXPECT_EQ(GameWindowPeer::FindGameWindowByCaption(game_), 0u);
  GameWindowPeer::ToggleBossKey(game_);
  EXPECT_TRUE(LobbyVisible());
}

// ---- Full screen across windows ----

TEST_F(GameWindowTest, WindowClosedInFullScreenMakesTheNextWindowsFirstToggleLeave) {
  OpenGame();
  Game().UserResizes(Rect{100, 50, 1000, 700});
  PressF11();
  EXPECT_TRUE(CloseGame(MessageBoxAnswer::Ok));
  EXPECT_TRUE(game_.IsFullScreen());
  EXPECT_TRUE(LobbyVisible());

  OpenGame();
  EXPECT_EQ(Game().border_style(), ui::kBorderSizing);
  EXPECT_EQ(GameRect(), kCentred);

  PressF11();
  EXPECT_FALSE(game_.IsFullScreen());
  EXPECT_EQ(Game().border_style(), ui::kBorderSizing);
  EXPECT_EQ(GameRect(), (Rect{100, 50, 1000, 700}));
  EXPECT_EQ(BrowserSize(), (Size{1000, 670}));

  PressF11();
  EXPECT_TRUE(game_.IsFullScreen());
  EXPECT_EQ(GameRect(), kScreen);
  EXPECT_EQ(SavedGeometry(), (Rect{100, 50, 1000, 700}));
}

// ---- Questions ----

TEST_F(GameWindowTest, CloseAsksAndOnlyOkCloses) {
  OpenGame();
  EXPECT_FALSE(CloseGame(MessageBoxAnswer::Cancel));
  EXPECT_TRUE(GameLoaded());
  EXPECT_TRUE(game_.GameOpen());
  EXPECT_FALSE(LobbyVisible());

  // A log-off or shut-down asks the same and Cancel refuses it.
  backend_.AnswerNextMessageBoxes({MessageBoxAnswer::Cancel});
  EXPECT_FALSE(Game().RequestClose(ui::CloseReason::EndSession));
  backend_.AnswerNextMessageBoxes({MessageBoxAnswer::Ok});
  EXPECT_TRUE(Game().RequestClose(ui::CloseReason::EndSession));

  ASSERT_EQ(backend_.message_boxes().size(), 3u);
  for (const auto& box : backend_.message_boxes()) {
    EXPECT_EQ(box.text, T().confirm_close_game);
    EXPECT_EQ(box.caption, T().message_box_caption);
    EXPECT_EQ(box.kind, MessageBoxKind::Confirm);
  }

  EXPECT_TRUE(CloseGame(MessageBoxAnswer::Ok));
  EXPECT_FALSE(GameLoaded());
  EXPECT_FALSE(game_.GameOpen());
  EXPECT_TRUE(LobbyVisible());
}

TEST_F(GameWindowTest, ReloadLoadsTheNewestHandOffAddressOnlyOnOk) {
  OpenGame();
  Game().PageNavigates("http://game.test/level2.asp");

  PressF5();  // no answer scripted: Cancel
  EXPECT_EQ(Navigations(), std::vector<std::string>{kGameAddress});

  // A second hand-off while the window is open creates nothing and shows nothing new.
  const std::string caption = Caption();
  OpenGame("http://game.test/go.asp?id=8");
  EXPECT_EQ(backend_.windows_created(WindowKind::Game), 1);
  EXPECT_EQ(Navigations(), std::vector<std::string>{kGameAddress});
  EXPECT_EQ(Caption(), caption);

  backend_.AnswerNextMessageBoxes({MessageBoxAnswer::Ok});
  PressF5();
  EXPECT_EQ(Navigations().back(), "http://game.test/go.asp?id=8");

  // A hand-off while the question is open counts too.
  backend_.OnNextMessageBox([&] {
    OpenGame("http://game.test/go.asp?id=9");
    return MessageBoxAnswer::Ok;
  });
  PressF5();
  EXPECT_EQ(Navigations().back(), "http://game.test/go.asp?id=9");
  EXPECT_EQ(MessageTexts(), std::vector<std::string>(3, T().confirm_reload_game));
}

TEST_F(GameWindowTest, KeysStillWorkWhileAQuestionIsOpen) {
  OpenGame();
  // F5 under the close question opens a second question over it.
  backend_.OnNextMessageBox([&] {
    PressF5();
    return MessageBoxAnswer::Cancel;
  });
  backend_.AnswerNextMessageBoxes({MessageBoxAnswer::Ok});
  EXPECT_FALSE(Game().RequestClose());
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{T().confirm_close_game, T().confirm_reload_game}));
  EXPECT_EQ(Navigations(), (std::vector<std::string>{kGameAddress, kGameAddress}));
  EXPECT_TRUE(GameLoaded());

  // F11 and the boss key under the reload question; then OK closes the hidden window.
  backend_.OnNextMessageBox([&] {
    PressF11();
    PressBossKey();
    return MessageBoxAnswer::Cancel;
  });
  PressF5();
  EXPECT_TRUE(game_.IsFullScreen());
  EXPECT_FALSE(GameVisible());
  EXPECT_EQ(Navigations().size(), 2u);

  EXPECT_TRUE(CloseGame(MessageBoxAnswer::Ok));
  EXPECT_FALSE(GameLoaded());
  EXPECT_TRUE(LobbyVisible());
}

// ---- The page process ending ----

TEST_F(GameWindowTest, APageProcessEndLoadsTheGameAddressAgainWithoutAQuestion) {
  OpenGame();
  Game().PageNavigates("http://game.test/play.asp");  // the page moved on by itself
  game_.HandOff("http://game.test/go.asp?id=9");      // a newer pick while the window is open
  EXPECT_TRUE(Game().PageProcessEnds());
  EXPECT_EQ(Navigations(), (std::vector<std::string>{kGameAddress, "http://game.test/go.asp?id=9"}));
  EXPECT_TRUE(backend_.message_boxes().empty());
  // The reload is an ordinary navigation: the engine asks about it, and it goes ahead.
  EXPECT_TRUE(Game().PageNavigates("http://game.test/go.asp?id=9"));

  // A hidden window reloads and stays hidden, its mute as it was.
  PressBossKey();
  EXPECT_TRUE(Game().PageProcessEnds());
  EXPECT_FALSE(GameVisible());
  EXPECT_EQ(Mute().muted, true);
}

TEST_F(GameWindowTest, APageProcessThatKeepsEndingIsReloadedAFewTimesAMinute) {
  OpenGame();
  struct Step {
    int advance;
    bool reloads;
  };
  // Three in a minute; the fourth not; a minute after the first, again.
  const Step steps[] = {{0, true}, {1, true}, {1, true}, {1, false}, {30, false}, {27, true}};
  for (const Step& step : steps) {
    fakes_.clock.Advance(step.advance);
    const std::size_t before = Navigations().size();
    EXPECT_EQ(Game().PageProcessEnds(), step.reloads);
    EXPECT_EQ(Navigations().size(), before + (step.reloads ? 1 : 0));
    // Not reloaded, the view shows the program's page instead of the dead one's last frame.
    EXPECT_EQ(Game().browser().own_page.empty(), step.reloads);
  }
  EXPECT_TRUE(backend_.message_boxes().empty());
}

TEST_F(GameWindowTest, PastTheReloadLimitTheProgramsPageSaysThePageStoppedAndOffersTheGame) {
  OpenGame();
  game_.HandOff("http://game.test/go.asp?id=9&r=1");  // the newest pick, as F5 would load it
  for (int i = 0; i < ui::AutoReloadLimit::kTimes; ++i) ASSERT_TRUE(Game().PageProcessEnds());
  const std::size_t before = Navigations().size();
  EXPECT_FALSE(Game().PageProcessEnds());
  EXPECT_EQ(Navigations().size(), before);
  const std::string& page = Game().browser().own_page;
  EXPECT_NE(page.find(text::Texts().load_failed_heading), std::string::npos);
  EXPECT_NE(page.find(text::Texts().load_failed_page_stopped), std::string::npos);
  EXPECT_NE(page.find("<a class=\"reload\" href=\"http://game.test/go.asp?id=9&amp;r=1\">"), std::string::npos);
  EXPECT_TRUE(backend_.message_boxes().empty());
  // Its button is a link: the navigation it starts goes ahead, with no question.
  EXPECT_TRUE(Game().PageNavigates("http://game.test/go.asp?id=9&r=1"));
  EXPECT_TRUE(backend_.message_boxes().empty());
}

// ---- Master mute ----

// Every way the window is hidden and shown again, with the player's own mute before
// the hide or not: the show gives the sound back only when the hide took it away.
TEST_F(GameWindowTest, AShowUnmutesOnlyWhatItsHideMuted) {
  enum class Hide { BossKey, Hiddon };
  enum class Show { BossKey, Tray, Shown };
  struct Case {
    const char* name;
    bool player_muted;
    Hide hide;
    Show show;
  };
  const Case cases[] = {
      {"boss key, boss key", false, Hide::BossKey, Show::BossKey},
      {"boss key, boss key, player muted", true, Hide::BossKey, Show::BossKey},
      {"boss key, tray", false, Hide::BossKey, Show::Tray},
      {"boss key, tray, player muted", true, Hide::BossKey, Show::Tray},
      {"boss key, shown", false, Hide::BossKey, Show::Shown},
      {"boss key, shown, player muted", true, Hide::BossKey, Show::Shown},
      {"hiddon, boss key", false, Hide::Hiddon, Show::BossKey},
      {"hiddon, boss key, player muted", true, Hide::Hiddon, Show::BossKey},
      {"hiddon, tray", false, Hide::Hiddon, Show::Tray},
      {"hiddon, tray, player muted", true, Hide::Hiddon, Show::Tray},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (GameLoaded()) {
      ASSERT_TRUE(CloseGame(MessageBoxAnswer::Ok));
    }
    fakes_.mixer.state.muted = c.player_muted;
    OpenGame();
    // Opening the game leaves the player's mute as it was.
    EXPECT_EQ(Mute().muted, c.player_muted);

    const int reads_before = Mute().reads;
    backend_.AnswerNextMessageBoxes({MessageBoxAnswer::Ok});  // the hint of "hiddon"
    if (c.hide == Hide::BossKey) {
      PressBossKey();
    } else {
      EXPECT_FALSE(Game().PageNavigates("javascript:veryqolvi_hiddon"));
    }
    ASSERT_FALSE(GameVisible());
    EXPECT_EQ(Mute().muted, true);
    EXPECT_GT(Mute().reads, reads_before);  // the hide looked before it muted

    switch (c.show) {
      case Show::BossKey: PressBossKey(); break;
      case Show::Tray: ShowFromTray(); break;
      case Show::Shown: windows_.SetVisible(WindowKind::Game, true); break;
    }
    ASSERT_TRUE(GameVisible());
    EXPECT_EQ(Mute().muted, c.player_muted);

    // A second show (the boss key after the tray) changes nothing more.
    const std::size_t writes = Mute().writes.size();
    if (game_.IsBossHidden()) PressBossKey();
    windows_.SetVisible(WindowKind::Game, true);
    EXPECT_EQ(Mute().muted, c.player_muted);
    EXPECT_EQ(Mute().writes.size(), writes);
  }
}

TEST_F(GameWindowTest, APlayerMuteDuringTheHideIsKeptOnlyWhenTheHideFoundItOn) {
  // Hidden twice ("hiddon" while boss-hidden): the second hide finds our own mute,
  // which must not count as the player's.
  OpenGame();
  PressBossKey();
  EXPECT_FALSE(Game().PageNavigates("javascript:veryqolvi_hiddon"));
  PressBossKey();
  EXPECT_TRUE(GameVisible());
  EXPECT_EQ(Mute().muted, false);

  // Minimise and restore are no shows and write nothing.
  const auto writes = Mute().writes.size();
  windows_.SetPositionState(WindowKind::Game, PositionState::Minimised);
  windows_.SetPositionState(WindowKind::Game, PositionState::Normal);
  EXPECT_EQ(Mute().writes.size(), writes);

  // An output whose state cannot be read counts as not muted: the show unmutes.
  fakes_.mixer.state.muted.reset();
  PressBossKey();
  EXPECT_EQ(Mute().muted, true);
  PressBossKey();
  EXPECT_EQ(Mute().muted, false);
}

TEST_F(GameWindowTest, WithoutAMixerTheBossKeyOnlyHidesAndShows) {
  fakes_.mixer.has_device = false;
  OpenGame();
  PressBossKey();
  EXPECT_FALSE(GameVisible());
  PressBossKey();
  EXPECT_TRUE(GameVisible());
  EXPECT_FALSE(Game().PageNavigates("javascript:veryqolvi_hiddon"));
  EXPECT_FALSE(GameVisible());
  EXPECT_TRUE(CloseGame(MessageBoxAnswer::Ok));
  EXPECT_TRUE(LobbyVisible());
  EXPECT_EQ(Mute().binds, 0);
  EXPECT_TRUE(Mute().writes.empty());
}

// The window's end and the program's end, after every kind of hide and with the
// player's own mute or not: the sound comes back only when a hide of ours took it.
TEST_F(GameWindowTest, TheEndOfTheWindowOrTheProgramGivesBackOnlyTheSoundAHideTook) {
  enum class Hide { None, BossKey, Hiddon, BossKeyThenTray };
  enum class End { CloseWindow, ExitProgram };
  struct Case {
    const char* name;
    bool player_muted;
    Hide hide;
    End end;
    bool muted_after;
  };
  const Case cases[] = {
      {"boss key, window closed", false, Hide::BossKey, End::CloseWindow, false},
      {"boss key, program ended", false, Hide::BossKey, End::ExitProgram, false},
      {"hiddon, window closed", false, Hide::Hiddon, End::CloseWindow, false},
      {"hiddon, program ended", false, Hide::Hiddon, End::ExitProgram, false},
      {"player muted, boss key, window closed", true, Hide::BossKey, End::CloseWindow, true},
      {"player muted, boss key, program ended", true, Hide::BossKey, End::ExitProgram, true},
      {"player muted, no hide, window closed", true, Hide::None, End::CloseWindow, true},
      {"player muted, no hide, program ended", true, Hide::None, End::ExitProgram, true},
      {"shown from the tray, program ended", false, Hide::BossKeyThenTray, End::ExitProgram, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryBackend backend;
    FakeServices fakes;
    ui::Windows windows{backend, fakes.shell};
    GameWindow game{site_, windows, fakes.services};
    game.Bind();
    windows.Load(WindowKind::Lobby, false);
    fakes.mixer.state.muted = c.player_muted;
    game.HandOff(kGameAddress);
    MemoryWindow& window = *backend.Window(WindowKind::Game);
    backend.AnswerNextMessageBoxes({MessageBoxAnswer::Ok});  // the hint of "hiddon"
    switch (c.hide) {
      case Hide::None: break;
      case Hide::BossKey: window.PressHotkey(kCtrl, kVirtualKeyF11); break;
      case Hide::Hiddon: EXPECT_FALSE(window.PageNavigates("javascript:veryqolvi_hiddon")); break;
      case Hide::BossKeyThenTray:
        window.PressHotkey(kCtrl, kVirtualKeyF11);
        windows.SetVisible(WindowKind::Game, true);
        break;
    }
    if (c.hide == Hide::BossKey || c.hide == Hide::Hiddon) {
      ASSERT_FALSE(windows.IsVisible(WindowKind::Game));
      ASSERT_EQ(fakes.mixer.state.muted, true);
    }
    if (c.end == End::CloseWindow) {
      windows.Close(WindowKind::Game);
      backend.RunPending();
      EXPECT_FALSE(windows.IsLoaded(WindowKind::Game));
      EXPECT_TRUE(windows.IsVisible(WindowKind::Lobby));
    } else {
      windows.ExitProcess(0);
      EXPECT_EQ(backend.exit_code(), 0);
    }
    EXPECT_EQ(fakes.mixer.state.muted, c.muted_after);
    // The mixer is let go either way, after the last write.
    EXPECT_EQ(fakes.mixer.state.releases, 1);
    EXPECT_FALSE(fakes.mixer.state.Bound());
  }
}

// ---- Page commands ----

TEST_F(GameWindowTest, MaxMinAndExitOnlyCancelTheNavigation) {
  OpenGame();
  Game().PageNavigates("http://game.test/play.asp");
  for (const char* target : {"javascript:veryqolvi_max", "javascript:veryqolvi_min", "javascript:veryqolvi_exit"}) {
    EXPECT_FALSE(Game().PageNavigates(target)) << target;
    EXPECT_EQ(Game().browser().current_address, "http://game.test/play.asp") << target;
  }
  EXPECT_TRUE(GameLoaded());
  EXPECT_TRUE(GameVisible());
  EXPECT_FALSE(Game().IsMinimized());
  EXPECT_FALSE(Game().IsMaximized());
  EXPECT_EQ(GameRect(), kCentred);
  EXPECT_FALSE(game_.IsFullScreen());
  EXPECT_FALSE(game_.IsBossHidden());
  EXPECT_TRUE(backend_.message_boxes().empty());
  EXPECT_EQ(Navigations(), std::vector<std::string>{kGameAddress});
  EXPECT_TRUE(Mute().writes.empty());
}

TEST_F(GameWindowTest, NearMissesOfPageCommandsNavigate) {
  OpenGame();
  for (const char* target :
       {"javascript:veryqolvi_FULL", "JAVASCRIPT:veryqolvi_hiddon", "javascript:veryqolvi_full ",
        "javascript:veryqolvi_refresh?x=1", "javascript:veryqolvi_hiddon#top", "http://game.test/next.asp"}) {
    EXPECT_TRUE(Game().PageNavigates(target)) << target;
    EXPECT_EQ(Game().browser().current_address, target);
  }
  EXPECT_TRUE(GameVisible());
  EXPECT_FALSE(game_.IsFullScreen());
  EXPECT_FALSE(game_.IsBossHidden());
  EXPECT_TRUE(backend_.message_boxes().empty());
}

TEST_F(GameWindowTest, FullIsTheFullScreenToggle) {
  OpenGame();
  EXPECT_FALSE(Game().PageNavigates("javascript:veryqolvi_full"));
  EXPECT_TRUE(game_.IsFullScreen());
  EXPECT_EQ(GameRect(), kScreen);
  EXPECT_EQ(BrowserSize(), (Size{1920, 1080}));
  EXPECT_FALSE(Game().PageNavigates("javascript:veryqolvi_full"));
  EXPECT_FALSE(game_.IsFullScreen());
  EXPECT_EQ(GameRect(), kCentred);
  EXPECT_EQ(BrowserSize(), (Size{1180, 790}));
}

TEST_F(GameWindowTest, RefreshAsksAndOnOkLoadsTheHandOffAddressNotTheShownOne) {
  OpenGame();
  Game().PageNavigates("http://game.test/level2.asp");

  EXPECT_FALSE(Game().PageNavigates("javascript:veryqolvi_refresh"));  // Cancel
  EXPECT_EQ(Navigations(), std::vector<std::string>{kGameAddress});
  EXPECT_EQ(Game().browser().current_address, "http://game.test/level2.asp");

  backend_.AnswerNextMessageBoxes({MessageBoxAnswer::Ok});
  EXPECT_FALSE(Game().PageNavigates("javascript:veryqolvi_refresh"));
  EXPECT_EQ(Navigations(), (std::vector<std::string>{kGameAddress, kGameAddress}));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>(2, T().confirm_reload_game));
}

TEST_F(GameWindowTest, HiddonHintsOncePerWindowThenHidesAndMutes) {
  OpenGame();
  std::optional<bool> visible_during_hint;
  backend_.OnNextMessageBox([&] {
    visible_during_hint = GameVisible();
    return MessageBoxAnswer::Ok;
  });
  EXPECT_FALSE(Game().PageNavigates("javascript:veryqolvi_hiddon"));
  ASSERT_EQ(backend_.message_boxes().size(), 1u);
  EXPECT_EQ(backend_.message_boxes()[0].text, T().notice_hide_hint);
  EXPECT_EQ(backend_.message_boxes()[0].kind, MessageBoxKind::Notice);
  EXPECT_EQ(visible_during_hint, true);
  EXPECT_TRUE(HideHintShown());
  EXPECT_FALSE(GameVisible());
  EXPECT_TRUE(game_.IsBossHidden());
  EXPECT_EQ(Mute().muted, true);

  // The boss key shows it again.
  PressBossKey();
  EXPECT_TRUE(GameVisible());
  EXPECT_FALSE(game_.IsBossHidden());
  EXPECT_EQ(Mute().muted, false);

  // No hint the second time; the tray shows it but the boss key still counts it hidden.
  EXPECT_FALSE(Game().PageNavigates("javascript:veryqolvi_hiddon"));
  EXPECT_EQ(backend_.message_boxes().size(), 1u);
  EXPECT_FALSE(GameVisible());
  EXPECT_EQ(Mute().muted, true);
  ShowFromTray();
  EXPECT_EQ(Mute().muted, false);
  PressBossKey();
  EXPECT_TRUE(GameVisible());
  EXPECT_FALSE(game_.IsBossHidden());

  // "hiddon" while already hidden by the boss key keeps it hidden and muted.
  PressBossKey();
  EXPECT_FALSE(Game().PageNavigates("javascript:veryqolvi_hiddon"));
  EXPECT_FALSE(GameVisible());
  EXPECT_TRUE(game_.IsBossHidden());

  // A new window hints once more.
  EXPECT_TRUE(CloseGame(MessageBoxAnswer::Ok));
  OpenGame();
  EXPECT_FALSE(HideHintShown());
  backend_.AnswerNextMessageBoxes({MessageBoxAnswer::Ok});
  EXPECT_FALSE(Game().PageNavigates("javascript:veryqolvi_hiddon"));
  ASSERT_EQ(backend_.message_boxes().size(), 3u);
  EXPECT_EQ(backend_.message_boxes()[2].text, T().notice_hide_hint);
}

TEST_F(GameWindowTest, HiddonWithAnotherWindowOfTheSameCaptionStillMutes) {
  OpenGame();
  backend_.AddForeignWindow(Caption(), /*before_ours=*/true);
  EXPECT_FALSE(Game().PageNavigates("javascript:veryqolvi_hiddon"));
  EXPECT_TRUE(GameVisible());
  EXPECT_TRUE(game_.IsBossHidden());
  EXPECT_EQ(Mute().muted, true);
}

// ---- New-window links ----

TEST_F(GameWindowTest, NewWindowOpensAnOpenableStatusTextInTheDefaultBrowserOnly) {
  const struct {
    const char* status;
    const char* opened;  // null: nothing opens
  } cases[] = {
      {"www.example.com/a.asp?b=1&c=2", "http://www.example.com/a.asp?b=1&c=2"},
      {"https://pay.example.com/x", "https://pay.example.com/x"},
      {"", nullptr},
      {"javascript:window.open('x.com')", nullptr},
      {"mailto:me@example.com", nullptr},
      {"localhost/play", nullptr},
      {"www.example.com/a b", nullptr},
  };
  OpenGame();
  for (const auto& c : cases) {
    fakes_.shell.opened.clear();
    windows_.SetLinkAddress(WindowKind::Game, ui::names::kGameLink, "");
    Game().HoverLink(c.status);
    EXPECT_FALSE(Game().PageAsksNewWindow()) << c.status;
    if (c.opened != nullptr) {
      EXPECT_EQ(fakes_.shell.opened, std::vector<std::string>{c.opened}) << c.status;
      EXPECT_EQ(windows_.LinkAddress(WindowKind::Game, ui::names::kGameLink), c.status);
    } else {
      EXPECT_TRUE(fakes_.shell.opened.empty()) << c.status;
      EXPECT_EQ(windows_.LinkAddress(WindowKind::Game, ui::names::kGameLink), "") << c.status;
    }
  }
  EXPECT_EQ(Navigations(), std::vector<std::string>{kGameAddress});
}

}  // namespace
}  // namespace gamebox::game
