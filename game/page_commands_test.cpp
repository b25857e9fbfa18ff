#include "game/page_commands.h"

#include <gtest/gtest.h>

#include <boost/regex.hpp>
#include <string>

namespace gamebox::game {
namespace {

// The documented pattern itself, as the check would run it without its quicker form.
bool DocumentedPatternMatches(const std::string& text) {
  const boost::regex pattern(kLinkPattern.data(), kLinkPattern.data() + kLinkPattern.size(),
                             boost::regex::perl | boost::regex::icase);
  return boost::regex_match(text, pattern);
}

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
  for (const auto& c : cases) {
    EXPECT_EQ(IsOpenableLink(c.text), c.openable) << '"' << c.text << '"';
    EXPECT_EQ(DocumentedPatternMatches(c.text), c.openable) << '"' << c.text << '"';
  }
}

TEST(IsOpenableLink, PatternHasNinetySixCharacters) {
  EXPECT_EQ(kLinkPattern.size(), 96u);
  EXPECT_EQ(kLinkPattern.substr(0, 24), R"(((http|ftp|https):\/\/)?)");
}

// A dotted name of `bytes` bytes ("a.a.a…a"), with a last dot when it is to be
// refused: every split of the name then retries the whole tail.
std::string DottedName(std::size_t bytes, bool trailing_dot) {
  std::string text = "a";
  while (text.size() + 2 + (trailing_dot ? 1 : 0) <= bytes) text += ".a";
  if (text.size() + (trailing_dot ? 1 : 0) < bytes) text = "b" + text;
  if (trailing_dot) text += '.';
  return text;
}

// Up to the browsers' address limit the pattern alone decides; past it no text is a
// link, so a crafted address cannot keep the pattern busy.
TEST(IsOpenableLink, AnAddressLongerThan2083BytesIsNotOpenable) {
  const std::string path_link = "http://www.example.com/";
  const struct {
    std::string what, text;
    bool openable;
  } cases[] = {
      {"a dotted name of 2083 bytes", DottedName(2083, false), true},
      {"a dotted name of 2084 bytes", DottedName(2084, false), false},
      {"a dotted name of 20 000 bytes", DottedName(20000, false), false},
      {"a dotted name of 200 000 bytes", DottedName(200000, false), false},
      {"a dotted name of 2083 bytes ending in a dot", DottedName(2083, true), false},
      {"a dotted name of 20 001 bytes ending in a dot", DottedName(20001, true), false},
      {"a path of 2083 bytes", path_link + std::string(2083 - path_link.size(), 'x'), true},
      {"a path of 2084 bytes", path_link + std::string(2084 - path_link.size(), 'x'), false},
      {"a path of 2083 bytes ending in a comma", path_link + std::string(2082 - path_link.size(), 'x') + ",", false},
  };
  for (const auto& c : cases) {
    if (c.what.find("of 2083 bytes") != std::string::npos) {
      ASSERT_EQ(c.text.size(), 2083u) << c.what;
    }
    if (c.what.find("of 2084 bytes") != std::string::npos) {
      ASSERT_EQ(c.text.size(), 2084u) << c.what;
    }
    EXPECT_EQ(IsOpenableLink(c.text), c.openable) << c.what;
  }
}

// `head`, then `unit` as often as it fits, filled up with the unit's first byte so that
// `last` ends the text at exactly `bytes` bytes.
std::string Repeated(std::size_t bytes, const std::string& head, const std::string& unit, const std::string& last) {
  std::string text = head;
  while (text.size() + unit.size() + last.size() <= bytes) text += unit;
  while (text.size() + last.size() < bytes) text += unit.substr(0, 1);
  return text + last;
}

// Texts at the limit that kept the documented pattern retrying for a tenth of a second:
// the quick form gives the documented pattern's answer for each.
TEST(IsOpenableLink, CraftedAddressesAtTheLimitGetTheDocumentedAnswer) {
  const struct {
    std::string what, text;
    bool openable;
  } cases[] = {
      {"a name of six-letter labels ending in a colon", Repeated(2083, "a", ".aaaaaa", ":"), false},
      {"a name of six-letter labels ending in a comma", Repeated(2083, "a", ".aaaaaa", ","), false},
      {"a name of six-letter labels", Repeated(2083, "a", ".aaaaaa", "a"), true},
      {"a name of six-letter labels and a port", Repeated(2083, "a", ".aaaaaa", ":8080"), true},
      {"a name of one-letter labels ending in a dot", Repeated(2083, "a", ".a", "."), false},
      {"a name of dashed labels ending in a dot", Repeated(2083, "a", "-.a", "."), false},
      {"a scheme and labels named http ending in a dot", Repeated(2083, "http://a", ".http", "."), false},
      {"a scheme and labels named http", Repeated(2083, "http://a", ".http", "/"), true},
      {"a tail of dots ending in a colon", Repeated(2083, "http://a.b/", "a.", ":"), false},
      {"a tail of dots with a bad byte last", Repeated(2083, "a.b", "/.", "!"), false},
      {"a name of six-letter labels with a blank before the colon", Repeated(2083, "a", ".aaaaaa", " :"), false},
      {"two dots in a row before the colon", Repeated(2083, "a..", ".aaaaaa", ":"), false},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(c.text.size(), kMaxLinkBytes) << c.what;
    EXPECT_EQ(IsOpenableLink(c.text), c.openable) << c.what;
    EXPECT_EQ(DocumentedPatternMatches(c.text), c.openable) << c.what;
  }
}

}  // namespace
}  // namespace gamebox::game
