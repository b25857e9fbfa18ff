/*
 * Extends LD_PRELOAD for child processes and keeps the earlier value in a function-local static,
 * from which it is later handed back.
 */
#include "platform/linux/library_order_linux.h"

#include <cstdlib>

namespace gamebox::platform::linux_ {

namespace {

constexpr const char* kPreload = "LD_PRELOAD";

// `changed` tells "the variable was unset at the start" (true, with no value) from "nothing
// recorded yet" (false), when the environment itself is still the answer.
struct StartPreload {
  bool changed = false;
  std::optional<std::string> value;
};

StartPreload& Start() {
  static StartPreload start;
  return start;
}

}  // namespace

std::string WithLibrariesFirst(std::string_view original, std::string_view libraries) {
  // The loader splits the list at spaces and colons, so one made only of these, such as " : ",
  // counts as empty.
  const auto first = original.find_first_not_of(" :");
  if (first == std::string_view::npos) return std::string(libraries);
  if (libraries.empty()) return std::string(original);
  return std::string(original) + " " + std::string(libraries);
}

void PutLibrariesFirstForPageEngine(std::string_view libraries) {
  if (libraries.empty()) return;
  StartPreload& start = Start();
  if (const char* current = std::getenv(kPreload)) start.value = current;
  start.changed = true;
  const std::string value = WithLibrariesFirst(start.value.value_or(""), libraries);
  setenv(kPreload, value.c_str(), /*overwrite=*/1);
}

std::optional<std::string> PreloadTheBoxWasStartedWith() {
  const StartPreload& start = Start();
  if (start.changed) return start.value;
  const char* current = std::getenv(kPreload);
  return current ? std::optional<std::string>(current) : std::nullopt;
}

}  // namespace gamebox::platform::linux_
