// The order in which the loader of the page engine's processes looks symbols up.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gamebox::platform::linux_ {

// The preload list with `libraries` (space-separated sonames) after the user's own
// `original` entries, which keep their place first.
std::string WithLibrariesFirst(std::string_view original, std::string_view libraries);

// Puts `libraries` first in the loader's order of every process the page engine starts,
// which inherit the environment: they link the same ~180 libraries as the program and
// bind them all at start-up. Call at the start of main, before any thread runs; the
// libraries must be ones the page engine loads anyway.
void PutLibrariesFirstForPageEngine(std::string_view libraries);

// The preload list the box itself was started with (none: nullopt), for a program the
// player starts through the box, which should not inherit the page engine's.
std::optional<std::string> PreloadTheBoxWasStartedWith();

}  // namespace gamebox::platform::linux_
