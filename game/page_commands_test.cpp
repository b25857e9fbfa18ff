#include "game/page_commands.h"

#include <gtest/gtest.h>

#include <string>

namespace gamebox::game {
namespace {

TEST(DecodePageCommand, OnlyTheSixWholeAddressesAreCommands) {
  const struct {
    std::string target;
    std::string command;
  } cases[] = {
      {"javascript:veryqolvi_max", "max"},
      {"javascript:veryqolvi_min", "min"},
      {"javascript:veryqolvi_full", "full"},
      {"javascript:veryqolvi_hiddon", "hiddon"},
      {"javascript:veryqolvi_exit", "exit"},
      {"javascript:veryqolvi_refresh", "refresh"},
      // Near misses are ordinary navigations.
      {"javascript:veryqolvi_MAX", "no"},
      {"JavaScript:veryqolvi_full", "no"},
      {"javascript:veryqolvi_hiddon ", "no"},
      {" javascript:veryqolvi_hiddon", "no"},
      {"javascript:veryqolvi_refresh?x=1", "no"},
      {"javascript:veryqolvi_full#top", "no"},
      {"javascript:veryqolvi_maximum", "no"},
      {"javascript:veryqolvi_", "no"},
      {"javascript:veryqolvi_hidden", "no"},
      {"http://game.test/javascript:veryqolvi_full", "no"},
      {"http://game.test/go.asp?id=1", "no"},
      {"", "no"},
      {std::string("javascript:veryqolvi_max\0", 25), "no"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodePageCommand(c.target), c.command) << '"' << c.target << '"';
}

TEST(IsOpenableLink, WholeTextMustBeAWebAddress) {
  const struct {
    const char* text;
    bool openable;
  } cases[] = {
      // A scheme, a dotted name and a path ending in a letter or digit.
      {"http://www.example.com/games/play1", true},
      {"https://pay.example.com/a/b/c9", true},
      {"ftp://files.example.org/pub/x", true},
      // Without a scheme.
      {"www.example.com", true},
      {"example.com/news/today", true},
      // Four groups of digits; a port.
      {"192.168.0.1", true},
      {"http://10.0.0.254/x", true},
      {"game.example.com:8080", true},
      {"http://game.example.com:8080/play", true},
      // A query with & and =; a path ending in ";" or "/"; other tail characters.
      {"www.example.com/a.asp?id=3&page=2", true},
      {"www.example.com/x;", true},
      {"www.example.com/dir/", true},
      {"u-1.example.com/~me/a+b#top", true},
      {"www.example.com/a,b@c^d%20e", true},
      {"a_b.c-d", true},
      // Letter case never matters.
      {"HTTP://WWW.EXAMPLE.COM/PLAY", true},
      {"Https://Example.Com", true},
      // Not web addresses.
      {"", false},
      {"localhost", false},
      {"http://localhost/play", false},
      {"localhost/play", false},
      {"mailto:someone@example.com", false},
      {"file:///c:/games/x.htm", false},
      {"file://server.example.com/share", false},
      {"javascript:veryqolvi_full", false},
      {"javascript:window.open('a.com')", false},
      {"gopher://www.example.com", false},
      {"http:/www.example.com", false},
      // Blanks anywhere.
      {" www.example.com", false},
      {"www.example.com ", false},
      {"www.example .com", false},
      {"http://www.example.com/a b", false},
      // Characters outside both sets.
      {"www.example.com/a!", false},
      {"www.example.com/(x)", false},
      {"www.example.com/a*b", false},
      {"www.example.com/$5", false},
      {"www.example.com/\"q\"", false},
      {"www.example.com/a<b>", false},
      // The tail's last character.
      {"www.example.com/a.", false},
      {"www.example.com/a,", false},
      {"www.example.com/a:", false},
      {"www.example.com.", false},
      // Dots in a row, or at either end of the name.
      {"www..example.com", false},
      {".example.com", false},
      {"http://.example.com", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsOpenableLink(c.text), c.openable) << '"' << c.text << '"';
}

TEST(IsOpenableLink, PatternHasNinetySixCharacters) {
  EXPECT_EQ(kLinkPattern.size(), 96u);
  EXPECT_EQ(kLinkPattern.substr(0, 24), R"(((http|ftp|https):\/\/)?)");
}

// A 20 000-character text of pattern characters only, built so that every split of
// the dotted name retries the whole tail. The engine gives up on it; the answer is
// false and the call returns.
TEST(IsOpenableLink, RunawayBacktrackingGivesFalse) {
  std::string hostile = "a";
  for (int i = 0; i < 10000; ++i) hostile += ".a";
  hostile += '.';
  EXPECT_FALSE(IsOpenableLink(hostile));
  // The same text without its last dot is a link, found without backtracking.
  hostile.pop_back();
  EXPECT_TRUE(IsOpenableLink(hostile));
}

}  // namespace
}  // namespace gamebox::game
