/*
 * Checks the generated page by searching it for exact HTML fragments. The first test goes through
 * failure codes and their texts, the second feeds hostile addresses and a hostile title, and the
 * third looks for anything that would run or fetch. No browser is involved, so a change of markup
 * around a text, even one that looks the same on screen, fails these tests.
 */
#include "ui/windows/error_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "text/system_texts.h"

namespace gamebox::ui {
namespace {

using text::Gbk;

// A plain byte search; both arguments must be in the same encoding, hence the Gbk calls around
// Chinese literals in the tests.
bool Holds(const std::string& page, const std::string& part) { return page.find(part) != std::string::npos; }

// `text` between `before` and `after`, built by appending (a literal + a temporary trips a
// false -Wrestrict of GCC 12).
std::string Between(const char* before, const std::string& text, const char* after) {
  std::string out(before);
  out += text;
  out += after;
  return out;
}

// Both the reason function and the page built from it are checked, so a wrong mapping and a wrong
// placement show up separately.
TEST(LoadErrorPageTest, EachFailureShowsItsReasonUnderTheHeading) {
  const text::SystemTexts& t = text::Texts();
  const struct {
    LoadFailure why;
    const std::string& reason;
  } cases[] = {
      {LoadFailure::CannotConnect, t.load_failed_connect}, {LoadFailure::HostNotFound, t.load_failed_host},
      {LoadFailure::TimedOut, t.load_failed_timed_out},    {LoadFailure::ProxyRefused, t.load_failed_proxy},
      {LoadFailure::Other, t.load_failed_other},
  };
  std::vector<std::string> reasons;
  for (const auto& c : cases) {
    const std::string page = LoadErrorPage(Gbk("demo游戏盒子"), c.why, "http://www.demo.com/");
    EXPECT_EQ(LoadFailureReason(c.why), c.reason);
    // The reason has to fill the paragraph exactly, which also shows that escaping leaves these
    // texts unchanged.
    EXPECT_TRUE(Holds(page, Between("<p>", c.reason, "</p>"))) << static_cast<int>(c.why);
    EXPECT_TRUE(Holds(page, Between("<h1>", Gbk("页面加载失败"), "</h1>")));
    EXPECT_TRUE(Holds(page, Between("<title>", Gbk("demo游戏盒子"), "</title>")));
    EXPECT_TRUE(Holds(page, Between("<header>", Gbk("demo游戏盒子"), "</header>")));
    EXPECT_TRUE(Holds(page, Between(">", Gbk("重新加载"), "</a>")));
    EXPECT_FALSE(Holds(page, "<script"));
    reasons.push_back(c.reason);
  }
  // Five reasons, each its own.
  std::sort(reasons.begin(), reasons.end());
  // std::unique drops only neighbouring equals, which is why the list is sorted first; it returns
  // the end when nothing was dropped.
  EXPECT_EQ(std::unique(reasons.begin(), reasons.end()), reasons.end());
}

// Each row gives an address and the attribute expected for it, with & as &amp; and quotes as
// &quot; or &#39;.
TEST(LoadErrorPageTest, OutsideTextsAreEscapedAndOnlyWebAddressesBecomeTheButton) {
  const struct {
    const char* what;
    std::string address;
    std::string href;  // empty: no button at all
  } cases[] = {
      {"a lobby address keeps its query whole", "http://www.demo.com/client/index_2_0.asp?tid=1&time=2&sign=ab",
       "href=\"http://www.demo.com/client/index_2_0.asp?tid=1&amp;time=2&amp;sign=ab\""},
      {"https in capitals", "HTTPS://www.demo.com/", "href=\"HTTPS://www.demo.com/\""},
      {"quotes cannot close the attribute", "http://x.com/\"onmouseover=\"alert(1)'",
       "href=\"http://x.com/&quot;onmouseover=&quot;alert(1)&#39;\""},
      {"markup cannot open an element", "http://x.com/<script>alert(1)</script>",
       "href=\"http://x.com/&lt;script&gt;alert(1)&lt;/script&gt;\""},
      {"a javascript: address is no link", "javascript:alert(1)", ""},
      {"nor one that hides its scheme behind blanks", " javascript:alert(1)", ""},
      {"nor a data: address", "data:text/html,<script>alert(1)</script>", ""},
      {"nor a file", "file:///etc/passwd", ""},
      {"nor no address", "", ""},
  };
  for (const auto& c : cases) {
    const std::string page = LoadErrorPage("x", LoadFailure::Other, c.address);
    if (c.href.empty()) {
      // Both the attribute and the caption must be missing, so an address that is turned down
      // leaves no empty or dead button.
      EXPECT_FALSE(Holds(page, "href=")) << c.what;
      EXPECT_FALSE(Holds(page, Gbk("重新加载"))) << c.what;
    } else {
      EXPECT_TRUE(Holds(page, c.href)) << c.what << "\n" << page;
    }
    // Checked for rows with and without a button: escaped markup may appear as text, a real tag
    // may not.
    EXPECT_FALSE(Holds(page, "<script")) << c.what;
    EXPECT_FALSE(Holds(page, "javascript:")) << c.what;
  }
  // The title too, and a GBK title whose trail bytes look like nothing special stays whole.
  const std::string page = LoadErrorPage(Gbk("<b>盒子</b>&\"'"), LoadFailure::Other, "http://x.com/");
  // The Chinese bytes must come through untouched between the escaped characters; escaping that
  // split a two-byte character would break this match.
  EXPECT_TRUE(Holds(page, Between("<title>&lt;b&gt;", Gbk("盒子"), "&lt;/b&gt;&amp;&quot;&#39;</title>")));
  EXPECT_FALSE(Holds(page, "<b>"));
}

TEST(LoadErrorPageTest, ThePageRunsAndFetchesNothing) {
  const std::string page = LoadErrorPage("x", LoadFailure::Other, "http://x.com/");
  EXPECT_TRUE(Holds(page, "Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\""));
  // The policy alone would block these, but the page is also expected to contain no source, style
  // image or click handler.
  EXPECT_FALSE(Holds(page, "src="));
  EXPECT_FALSE(Holds(page, "url("));
  EXPECT_FALSE(Holds(page, "onclick"));
}

}  // namespace
}  // namespace gamebox::ui
