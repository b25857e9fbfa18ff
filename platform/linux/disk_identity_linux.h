// Reading the first disk's identify data on Linux.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/disk_identity.h"

namespace gamebox::platform::linux_ {

inline constexpr std::size_t kIdentifyBytes = 512;

// The 256 words of the 512 bytes the drive transfers (each word low byte first);
// nothing for a buffer of another size or one that is all zero (no answer).
std::optional<IdentifyWords> IdentifyWordsFromBytes(const std::uint8_t* bytes, std::size_t size);

}  // namespace gamebox::platform::linux_
