// What a game page asks of the launcher: pseudo-address commands and the check of
// the links it wants opened in a new window. Pure.
#pragma once

#include <string>
#include <string_view>

namespace gamebox::game {

// "max", "min", "full", "hiddon", "exit", "refresh", or "no".
std::string DecodePageCommand(std::string_view target);

// True when the whole text is a web address by the link pattern.
bool IsOpenableLink(std::string_view text);

}  // namespace gamebox::game
