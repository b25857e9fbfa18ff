// MD5 (RFC 1321) from the platform's own library.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace gamebox::platform {

using Md5Digest = std::array<std::uint8_t, 16>;

Md5Digest Md5(std::string_view bytes);

}  // namespace gamebox::platform
