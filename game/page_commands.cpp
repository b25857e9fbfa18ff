#include "game/page_commands.h"

#include <array>
#include <boost/regex.hpp>

namespace gamebox::game {

namespace {

struct PageCommandAddress {
  std::string_view address;
  std::string_view command;
};

// In the order they are compared.
constexpr std::array<PageCommandAddress, 6> kPageCommands{{
    {"javascript:veryqolvi_max", "max"},
    {"javascript:veryqolvi_min", "min"},
    {"javascript:veryqolvi_full", "full"},
    {"javascript:veryqolvi_hiddon", "hiddon"},
    {"javascript:veryqolvi_exit", "exit"},
    {"javascript:veryqolvi_refresh", "refresh"},
}};

}  // namespace

std::string DecodePageCommand(std::string_view target) {
  for (const PageCommandAddress& c : kPageCommands)
    if (target == c.address) return std::string(c.command);
  return "no";
}

bool IsOpenableLink(std::string_view text) {
  if (text.size() > kMaxLinkBytes) return false;
  try {
    // Built on first use; a build that throws is tried again on the next call.
    static const boost::regex pattern(kQuickLinkPattern.data(), kQuickLinkPattern.data() + kQuickLinkPattern.size(),
                                      boost::regex::perl | boost::regex::icase);
    return boost::regex_match(text.begin(), text.end(), pattern);
  } catch (...) {
    // boost::regex_error while building, std::runtime_error when the match grows
    // too complex, std::bad_alloc: all mean "not a link".
    return false;
  }
}

}  // namespace gamebox::game
