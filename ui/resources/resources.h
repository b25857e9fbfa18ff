// The program's images, embedded in the program: no loose files at run time.
#pragma once

#include <cstdint>
#include <span>

#include "ui/types/types.h"

namespace gamebox::ui {

// The bytes of an image file (BMP, JPEG, GIF) by its template name; empty for None.
std::span<const std::uint8_t> ImageBytes(ImageId id);

// The same picture drawn at twice the size (PNG, JPEG, GIF), for scaled screens; empty
// for None, and in a program built without them.
std::span<const std::uint8_t> ImageBytesAtTwice(ImageId id);

// The program icon as the bytes of an icon file (one 64 × 64 image, 32-bit colour).
std::span<const std::uint8_t> ProgramIconBytes();

}  // namespace gamebox::ui
