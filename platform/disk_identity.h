// The ATA identify data of the machine's first disk.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace gamebox::platform {

using IdentifyWords = std::array<std::uint16_t, 256>;

class DiskIdentity {
 public:
  virtual ~DiskIdentity() = default;
  // The 256 words of IDENTIFY (PACKET) DEVICE as the drive delivers them, or
  // nothing when no method yields data.
  virtual std::optional<IdentifyWords> ReadFirstDisk() = 0;
};

}  // namespace gamebox::platform
