// Page-command decoding: only the six command addresses decode, each to its own name.
// Input: the address a page navigates to.
#include <array>
#include <string>

#include "fuzz_check.h"
#include "game/page_commands.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr std::array<std::string_view, 6> kCommands = {"max", "min", "full", "hiddon", "exit", "refresh"};
  const std::string_view target = gamebox::fuzz::AsText(data, size);
  const std::string command = gamebox::game::DecodePageCommand(target);

  bool known = false;
  for (std::string_view c : kCommands) {
    if (command == c) known = true;
    // Round trip: the command's address decodes to it; a byte more or less does not.
    const std::string address = "javascript:veryqolvi_" + std::string(c);
    FUZZ_CHECK(gamebox::game::DecodePageCommand(address) == c);
    FUZZ_CHECK(gamebox::game::DecodePageCommand(address + std::string(target.substr(0, 1))) ==
               (target.empty() ? std::string(c) : "no"));
  }
  FUZZ_CHECK(known || command == "no");
  // Exact match only: a command comes back exactly when the input is that command's address.
  bool is_command_address = false;
  for (std::string_view c : kCommands) is_command_address |= target == "javascript:veryqolvi_" + std::string(c);
  FUZZ_CHECK(is_command_address == (command != "no"));
  if (command != "no") FUZZ_CHECK(target == "javascript:veryqolvi_" + command);
  return 0;
}
