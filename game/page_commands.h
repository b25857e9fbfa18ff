// What a game page asks of the launcher: pseudo-address commands and the check of
// the links it wants opened in a new window. Pure.
#pragma once

#include <string>
#include <string_view>

namespace gamebox::game {

// "max", "min", "full", "hiddon", "exit", "refresh", or "no".
std::string DecodePageCommand(std::string_view target);

// A web address as a whole: an optional http/ftp/https scheme, a dotted name and an
// optional tail that does not end in ".", "," or ":". Every backslash is one
// character of the pattern; "&amp;" inside the brackets is five set members.
inline constexpr std::string_view kLinkPattern =
    R"(((http|ftp|https):\/\/)?[\w\-_]+(\.[\w\-_]+)+([\w\-\.,@?^=%&amp;:/~\+#]*[\w\-\@?^=%&amp;/~\+#])?)";
static_assert(kLinkPattern.size() == 96, "the link pattern has 96 characters");

// The same language, written so that a refused text costs one pass instead of one pass
// per split of the name: "W+(\.W+)+" followed by the tail is "W+\.W" followed by the
// tail, since the tail takes dots and word characters anyway; and the first name can
// keep all its word characters (possessive "++"), as only a dot may follow it.
inline constexpr std::string_view kQuickLinkPattern =
    R"(((http|ftp|https):\/\/)?[\w\-_]++\.[\w\-_]([\w\-\.,@?^=%&amp;:/~\+#]*[\w\-\@?^=%&amp;/~\+#])?)";

// The longest address a browser takes; a longer text is not opened. The bound also
// keeps the match quick: crafted texts make the pattern backtrack for a long time.
inline constexpr std::size_t kMaxLinkBytes = 2083;

// True when the text is at most kMaxLinkBytes long and matches kLinkPattern as a whole
// (Perl syntax, letter case ignored), matched through kQuickLinkPattern. The expression
// is built once; any failure to build it or to finish the match counts as false.
bool IsOpenableLink(std::string_view text);

}  // namespace gamebox::game
