/*
 * Declares the icon's array and size and returns a view over them, so nothing is copied.
 */
#include <cstddef>

#include "ui/resources/resources.h"

namespace gamebox::ui {
namespace art {
extern const std::uint8_t program_ico[];
extern const std::size_t program_ico_size;
}  // namespace art

std::span<const std::uint8_t> ProgramIconBytes() { return {art::program_ico, art::program_ico_size}; }

}  // namespace gamebox::ui
