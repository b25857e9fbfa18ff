/*
 * Builds the substitute page as one string: a fixed skeleton into which the escaped title,
 * heading, reason and, for web addresses, the reload link are set. The texts come from the shared
 * table that text::Texts() returns. The functions keep no state, so the result depends on the
 * arguments and that table alone.
 */
#include "ui/windows/error_page.h"

#include "text/bytes.h"
#include "text/system_texts.h"

namespace gamebox::ui {
namespace {

// Only `text` is folded to lower case, so `prefix` has to be given in lower case. The folding
// covers A to Z and ignores the locale.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

bool IsReloadable(std::string_view address) {
  // The scheme must start at the first byte: one leading blank already makes the address unfit for
  // the button.
  return StartsWithNoCase(address, "http://") || StartsWithNoCase(address, "https://");
}

// The lobby's sky blue and its darker bar, on a pale page.
constexpr char kStyle[] =
    "html,body{margin:0;height:100%;background:#eef7fc;color:#1d3b4f;"
    "font:14px 'Microsoft YaHei','WenQuanYi Zen Hei','Noto Sans CJK SC',sans-serif}"
    "header{background:#58b7e5;color:#fff;font-size:16px;font-weight:bold;padding:10px 16px}"
    "main{padding:48px 16px;text-align:center}"
    "h1{font-size:22px;margin:0 0 12px;color:#2a7fb0}"
    "p{margin:0 0 24px}"
    "a.reload{display:inline-block;padding:8px 28px;background:#58b7e5;color:#fff;border:1px solid #3a9bcc;"
    "border-radius:3px;text-decoration:none;font-size:15px}"
    "a.reload:hover{background:#3a9bcc}";

}  // namespace

const std::string& LoadFailureReason(LoadFailure why) {
  const text::SystemTexts& t = text::Texts();
  switch (why) {
    case LoadFailure::CannotConnect: return t.load_failed_connect;
    case LoadFailure::HostNotFound: return t.load_failed_host;
    case LoadFailure::TimedOut: return t.load_failed_timed_out;
    case LoadFailure::ProxyRefused: return t.load_failed_proxy;
    case LoadFailure::PageStopped: return t.load_failed_page_stopped;
    // Leaves the switch for the return below, which also serves a value outside the enumeration.
    case LoadFailure::Other: break;
  }
  return t.load_failed_other;
}

std::string LoadErrorPage(std::string_view site_title, LoadFailure why, std::string_view address) {
  const text::SystemTexts& t = text::Texts();
  const std::string title = text::HtmlEscaped(site_title);
  std::string page =
      "<!DOCTYPE html><html><head>"
      // Nothing runs and nothing is fetched: the page is the program's own.
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">"
      "<title>" +
      title + "</title><style>" + kStyle + "</style></head><body><header>" + title + "</header><main><h1>" +
      text::HtmlEscaped(t.load_failed_heading) + "</h1><p>" + text::HtmlEscaped(LoadFailureReason(why)) + "</p>";
  if (IsReloadable(address)) {
    // The address stands in a double-quoted attribute. Escaping turns a=1&b=2 into a=1&amp;b=2,
    // and the browser reads that back as the original when the link is followed.
    page += "<a class=\"reload\" href=\"" + text::HtmlEscaped(address) + "\">" +
            text::HtmlEscaped(t.load_failed_reload) + "</a>";
  }
  page += "</main></body></html>";
  return page;
}

}  // namespace gamebox::ui
