/*
 * Checks the way from the executable's path to the site name, first in single steps and then as a
 * whole. Tables cover the pure text functions, with two-byte characters whose second byte looks
 * like a separator. The later tests run the lookup on fake services, which record each request and
 * can answer either when it is sent or only at the wait. Name, request and diagnostic lines must
 * come out right in both orders, and the last test shows that the inherited GetAhead leaves the
 * calling thread.
 */
#include "portal/site_identity.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/diagnostics.h"

#include "platform/memory/fake_services.h"
#include "text/system_texts.h"

namespace gamebox::portal {
namespace {

using platform::memory::FakeServices;

// "\x81\x5f" is one two-byte character whose second byte is the byte of "_";
// "\x81\x2d" likewise hides a "-", "\x81\x5c" a "\" and "\x81\x23" a "#".
TEST(SiteKeyFromExeNameTest, CutsExtensionThenUnderscoreThenDash) {
  const std::string game_box = text::Gbk("游戏盒子");
  // Some literals are split after a hex escape because such an escape takes in every hex digit
  // that follows: "\x5fcd" would be read as one escape, while "\x5f" "cd" is the byte and two
  // letters.
  struct Case {
    // Lengths decide the short cases: "abc" and ".exe" have no more than four bytes and give an
    // empty key, while "a.exe" has five and keeps its first. In "abc.e_e" the underscore leaves
    // with the extension before any cut looks for it.
    std::string exe_name, key;
  } cases[] = {
      {"abc.exe", "abc"},
      {"abc_2.0.exe", "abc"},
      {"abc-setup_2.exe", "abc"},
      {"abc.2-x.exe", "abc.2"},
      {"ABC.EXE", "ABC"},
      {"_abc.exe", ""},
      {"-abc.exe", ""},
      {"abc-x_y.exe", "abc"},
      {game_box + ".exe", game_box},
      {game_box + "_2.0.exe", game_box},
      {"abc", ""},
      {".exe", ""},
      {"a.exe", "a"},
      {"abc.com", "abc"},
      {"abc.txt1", "abc."},  // four bytes go whatever they are
      {"abc_.exe", "abc"},
      {"abc.e_e", "abc"},  // the cut of step 1 leaves "abc"
      {"ab\x81\x5f"
       "cd.exe",
       "ab\x81\x5f"
       "cd"},
      {"ab\x81\x5f"
       "c_d.exe",
       "ab\x81\x5f"
       "c"},
      {"ab\x81\x2d"
       "cd.exe",
       "ab\x81\x2d"
       "cd"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SiteKeyFromExeName(c.exe_name), c.key) << c.exe_name;
}

// Renaming a copy with a version suffix must not change which site it asks for.
TEST(SiteKeyFromExeNameTest, SameKeyForVersionedAndPlainName) {
  EXPECT_EQ(SiteKeyFromExeName("abc_2.0.exe"), SiteKeyFromExeName("abc.exe"));
}

TEST(ExePathTest, SplitsAtTheLastSeparatorSteppingOverTwoByteCharacters) {
  // A path without a separator is all name and no directory. A separator at the very end gives an
  // empty name, and one at the very start gives an empty directory.
  struct Case {
    std::string path;
    char separator;
    std::string name, directory;
  } cases[] = {
      {"C:\\Games\\abc.exe", '\\', "abc.exe", "C:\\Games"},
      {"C:\\a\\b\\abc_2.0.exe", '\\', "abc_2.0.exe", "C:\\a\\b"},
      {"abc.exe", '\\', "abc.exe", ""},
      {"C:\\\x81\x5c"
       "x.exe",
       '\\',
       "\x81\x5c"
       "x.exe",
       "C:"},  // 0x5c as a trail byte
      {"/home/p/games/abc.exe", '/', "abc.exe", "/home/p/games"},
      {"/abc.exe", '/', "abc.exe", ""},
      {"C:\\dir\\", '\\', "", "C:\\dir"},
  };
  // Both functions split at the same place, so each path is checked for its name and its directory
  // together.
  for (const Case& c : cases) {
    EXPECT_EQ(ExeNameFromPath(c.path, c.separator), c.name) << c.path;
    EXPECT_EQ(RunDirectoryFromPath(c.path, c.separator), c.directory) << c.path;
  }
}

TEST(SiteLookupAddressTest, AppendsTheKeyUnencodedAndDropsFromTheFirstHash) {
  struct Case {
    std::string host, key, address;
  } cases[] = {
      {"lookup.test", "abc", "http://lookup.test/api/mysite.asp?site=abc"},
      {"127.0.0.1:8080", "", "http://127.0.0.1:8080/api/mysite.asp?site="},
      {"h", "a b&c=d%20", "http://h/api/mysite.asp?site=a b&c=d%20"},
      {"h", "\xd3\xce\xcf\xb7", "http://h/api/mysite.asp?site=\xd3\xce\xcf\xb7"},
      {"h", "ab#cd#e", "http://h/api/mysite.asp?site=ab"},
      {"h", "#", "http://h/api/mysite.asp?site="},
      {"h#x", "abc", "http://h"},
      {"h",
       "a\x81\x23"
       "b",
       "http://h/api/mysite.asp?site=a\x81\x23"
       "b"},  // no "#" inside a character
      {"", "abc", "http:///api/mysite.asp?site=abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(SiteLookupAddress(c.host, c.key), c.address) << c.key;
}

TEST(SiteNameFromReplyTest, CutsAtZeroAndFallsBackBelowTwoBytes) {
  using namespace std::string_literals;
  // The s suffix keeps the bytes after an embedded NUL; a plain literal turned into a std::string
  // would end at it, and the cut would have nothing to do.
  struct Case {
    std::string body, name;
  } cases[] = {
      {"", "qolvi"},
      {"a", "qolvi"},
      {"ab", "ab"},
      {"abc\r\n", "abc\r\n"},
      {" abc ", " abc "},
      {"ab\0cd"s, "ab"},
      {"a\0cd"s, "qolvi"},
      {"\0abc"s, "qolvi"},
      {"\xd3\xce\xcf\xb7", "\xd3\xce\xcf\xb7"},
      {"<html>500</html>", "<html>500</html>"},
  };
  // This overload sees only the body, so the HTML text counts as a name here; the status is judged
  // by the other overload.
  for (const Case& c : cases) EXPECT_EQ(SiteNameFromReply(c.body), c.name) << c.body;
}

TEST(DeriveSiteValuesTest, BuildsHostTitleAndVersionFromTheNameAsItIs) {
  const std::string suffix = text::Gbk("游戏盒子");
  SiteValues v = DeriveSiteValues("ab");
  EXPECT_EQ(v.site_name, "ab");
  EXPECT_EQ(v.official_host, "www.ab.com");
  EXPECT_EQ(v.box_title, "ab" + suffix);
  EXPECT_EQ(v.client_version, "2.0");

  v = DeriveSiteValues("abc\r\n");
  // Three letters plus the carriage return and line feed: the name is not trimmed, and the host
  // and title below carry both bytes too.
  EXPECT_EQ(v.site_name.size(), 5u);
  EXPECT_EQ(v.official_host, "www.abc\r\n.com");
  EXPECT_EQ(v.box_title, "abc\r\n" + suffix);
}

TEST(ResolveSiteIdentityTest, SendsTheKeyOfTheExecutableNameAndReturnsTheReply) {
  // Each case goes the whole way from path to name. An empty key still sends a request, an
  // underscore in a directory does not touch the key, and "a b#c" is cut at the "#" only once it
  // is in the address.
  struct Case {
    std::string path;
    char separator;
    std::string reply, request, site_name;
  } cases[] = {
      {"C:\\Games\\abc_2.0.exe", '\\', "xyz", "http://lookup.test/api/mysite.asp?site=abc", "xyz"},
      {"C:\\Games\\abc-setup_2.exe", '\\', "a", "http://lookup.test/api/mysite.asp?site=abc", "qolvi"},
      {"C:\\Games\\_abc.exe", '\\', "", "http://lookup.test/api/mysite.asp?site=", "qolvi"},
      {"/home/p/a b#c.exe", '/', "ab\r\n", "http://lookup.test/api/mysite.asp?site=a b", "ab\r\n"},
      {"C:\\a_b\\cd.exe", '\\', "zz", "http://lookup.test/api/mysite.asp?site=cd", "zz"},
      {"C:\\\x81\x5c"
       "x.exe",
       '\\', "zz",
       "http://lookup.test/api/mysite.asp?site=\x81\x5c"
       "x",
       "zz"},
  };
  for (const Case& c : cases) {
    FakeServices fake;
    fake.process.path = c.path;
    fake.process.separator = c.separator;
    fake.http.reply = c.reply;
    EXPECT_EQ(ResolveSiteIdentity(fake.services), c.site_name) << c.path;
    // Stops the test here if no request was recorded, as the next line reads the first element.
    ASSERT_EQ(fake.http.requests.size(), 1u) << c.path;
    EXPECT_EQ(fake.http.requests[0], c.request) << c.path;
  }
}

// Only a 2xx reply names the site; an error page, a redirect left over or no answer at
// all is a failed lookup. The body's own rules (no trimming, 2 bytes at least) stay.
TEST(SiteNameFromReplyTest, OnlyASuccessfulStatusCounts) {
  // The statuses 199 and 300 lie just outside the accepted range, and 299 is its last member.
  // Status 204 succeeds but has no body, so the length rule gives the default; status 0 gives it
  // even with a body of five bytes.
  struct Case {
    int status;
    std::string body, site_name;
  } cases[] = {
      {200, "abc", "abc"},
      {200, "ab", "ab"},
      {200, "a", "qolvi"},
      {200, " abc\r\n", " abc\r\n"},
      {201, "created", "created"},
      {204, "", "qolvi"},
      {299, "edge", "edge"},
      {199, "early", "qolvi"},
      {300, "choices", "qolvi"},
      {302, "moved", "qolvi"},
      {304, "unchanged", "qolvi"},
      {404, "<html>Not Found</html>", "qolvi"},
      {500, "<html>Internal Server Error</html>", "qolvi"},
      {503, "busy", "qolvi"},
      {0, "", "qolvi"},
      {0, "stray", "qolvi"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SiteNameFromReply(platform::HttpReply{c.status, c.body, {}}), c.site_name) << c.status << " " << c.body;
  }
}

TEST(ResolveSiteIdentityTest, AnErrorReplyGivesTheDefaultSite) {
  FakeServices fake;
  fake.http.status = 500;
  // Long enough to pass as a name, so only the status can bring about the default.
  fake.http.reply = "<html>Internal Server Error</html>";
  const SiteValues v = DeriveSiteValues(ResolveSiteIdentity(fake.services));
  EXPECT_EQ(v.site_name, "qolvi");
  EXPECT_EQ(v.official_host, "www.qolvi.com");
}

TEST(ResolveSiteIdentityTest, UnreachableServiceGivesTheDefaultSite) {
  FakeServices fake;
  fake.http.status = 0;  // what the client returns when no request could be made
  fake.http.reply = "";
  const SiteValues v = DeriveSiteValues(ResolveSiteIdentity(fake.services));
  EXPECT_EQ(v.site_name, "qolvi");
  EXPECT_EQ(v.official_host, "www.qolvi.com");
  EXPECT_EQ(v.box_title, "qolvi" + text::Gbk("游戏盒子"));
}

// A lookup that falls back to the default site says why, naming the host and never
// the address; one that names a site says nothing.
TEST(ResolveSiteIdentityTest, FallingBackToTheDefaultSiteLeavesOneLine) {
  // The lines field holds the complete expected output. With no host set there are two lines, one
  // for the missing setting and one for the failed request; a lookup that names a site expects
  // none.
  struct Case {
    const char* what;
    std::string host;
    int status;
    // The short answer is built with an explicit length of 5 to keep its NUL. Only the byte before
    // it counts, hence "1 byte" in the expected line.
    std::string reply, failure;
    std::vector<std::string> lines;
  } cases[] = {
      {"no connection",
       "127.0.0.1:1",
       0,
       "",
       "Couldn't connect to server",
       {"gamebox: site lookup at 127.0.0.1:1 failed (Couldn't connect to server); using the default site qolvi"}},
      {"error status",
       "lookup.test",
       404,
       "x",
       "HTTP 404",
       {"gamebox: site lookup at lookup.test failed (HTTP 404); using the default site qolvi"}},
      {"an error page long enough for a name",
       "lookup.test",
       500,
       "<html>Internal Server Error</html>",
       "HTTP 500",
       {"gamebox: site lookup at lookup.test failed (HTTP 500); using the default site qolvi"}},
      {"short answer",
       "lookup.test",
       200,
       std::string("x\0abc", 5),
       "",
       {"gamebox: site lookup at lookup.test answered with 1 byte, too short for a site name; "
        "using the default site qolvi"}},
      {"empty answer",
       "lookup.test",
       200,
       "",
       "",
       {"gamebox: site lookup at lookup.test answered with 0 bytes, too short for a site name; "
        "using the default site qolvi"}},
      {"no host set",
       "",
       0,
       "",
       "Couldn't resolve host name",
       {"gamebox: no site-lookup host is set (GAMEBOX_SITE_LOOKUP_HOST or SiteLookupHost in gamebox.ini); "
        "the default site qolvi follows",
        "gamebox: site lookup at (no host) failed (Couldn't resolve host name); using the default site qolvi"}},
      {"a site named", "lookup.test", 200, "ab", "", {}},
  };
  // Whether the reply came before the wait or during it, the lines come at the wait.
  for (const bool answered_ahead : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(answered_ahead ? "answered before the wait" : "answered during the wait");
      FakeServices fake;
      // A key that is easy to find, so the checks at the end of the loop can show that it is in
      // none of the lines.
      fake.process.path = "C:\\Games\\secretsite.exe";
      fake.services.settings.site_lookup_host = c.host;
      fake.http.status = c.status;
      fake.http.reply = c.reply;
      fake.http.failure = c.failure;
      fake.http.answers_ahead = answered_ahead;
      std::vector<std::string> lines;
      std::string name;
      {
        // Collects the lines of the start and the wait, and lasts only to the end of this inner
        // block.
        platform::ScopedDiagnosticSink sink([&](std::string_view line) { lines.emplace_back(line); });
        SiteLookup lookup = StartSiteLookup(fake.services);
        // Starting the lookup reports nothing, even when the fake has already answered with a
        // failure.
        EXPECT_TRUE(lines.empty()) << c.what;
        name = lookup.Wait(fake.services);
      }
      // A case with no expected lines is a successful one, so its reply is the name; the others
      // fall back to the default.
      EXPECT_EQ(name, c.lines.empty() ? c.reply : "qolvi") << c.what;
      EXPECT_EQ(lines, c.lines) << c.what;
      // The request is sent once even with an empty host, and Wait does not repeat it after a
      // failure.
      EXPECT_EQ(fake.http.requests.size(), 1U) << c.what;
      for (const std::string& line : lines) {
        // The path of the request must not show either, since the lines may name the host only.
        EXPECT_EQ(line.find("mysite.asp"), std::string::npos) << line;
        EXPECT_EQ(line.find("secretsite"), std::string::npos) << line;
      }
    }
  }
}

// The lookup leaves when it is started, not when it is waited for; the reply that was
// there before the wait and the one that comes during it name the same site.
TEST(StartSiteLookupTest, SendsAtOnceAndWaitsForTheReplyOnce) {
  for (const bool answered_ahead : {false, true}) {
    SCOPED_TRACE(answered_ahead ? "answered before the wait" : "answered during the wait");
    FakeServices fake;
    fake.process.path = "C:\\Games\\abc_2.0.exe";
    fake.http.reply = "xyz";
    fake.http.answers_ahead = answered_ahead;
    int answered = 0;
    // Runs when the fake produces its answer, so the counter tells at which moment that happens.
    fake.http.during_request = [&] { ++answered; };
    SiteLookup lookup = StartSiteLookup(fake.services);
    EXPECT_TRUE(lookup.sent());
    // Recorded before any wait, whichever way the fake answers.
    EXPECT_EQ(fake.http.requests, std::vector<std::string>{"http://lookup.test/api/mysite.asp?site=abc"});
    EXPECT_EQ(answered, answered_ahead ? 1 : 0);
    fake.http.reply = "changed";  // a reply already given stays the one read
    // When the answer was given ahead, "xyz" is already in the future and the later change has no
    // effect; otherwise the fake reads its reply during the wait and gives "changed".
    EXPECT_EQ(lookup.Wait(fake.services), answered_ahead ? "xyz" : "changed");
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(fake.http.requests.size(), 1U);
  }
  // A lookup never started is sent when it is waited for.
  FakeServices fake;
  fake.http.reply = "late";
  // Holds no future, so sent() is false and Wait must first replace the object with a started
  // lookup before it can read a reply.
  SiteLookup never;
  EXPECT_FALSE(never.sent());
  EXPECT_EQ(never.Wait(fake.services), "late");
  EXPECT_EQ(fake.http.requests.size(), 1U);
}

// A client's own GetAhead runs its Get on a thread of its own, and the future has its reply.
TEST(StartSiteLookupTest, TheClientsGetRunsOnAWorkerThread) {
  // Overrides Get alone, so the GetAhead called below is the one inherited from HttpClient.
  struct ThreadHttp final : platform::HttpClient {
    std::thread::id ran_on;
    platform::HttpReply Get(const std::string& address) override {
      // Written on the worker thread and read by the test only after get() has returned, which
      // orders the two accesses.
      ran_on = std::this_thread::get_id();
      return platform::HttpReply{200, address, {}};
    }
  } http;
  std::future<platform::HttpReply> reply = http.GetAhead("http://a.test/x");
  EXPECT_EQ(reply.get().body, "http://a.test/x");
  // A default id belongs to no thread, so this shows that Get ran at all. The next check also
  // rules out a deferred call, which would run inside get() on the test's own thread.
  EXPECT_NE(http.ran_on, std::thread::id());
  EXPECT_NE(http.ran_on, std::this_thread::get_id());
}

}  // namespace
}  // namespace gamebox::portal
