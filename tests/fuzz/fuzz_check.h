// What every harness shares: a property check that aborts (libFuzzer then keeps the
// input as a crash), and the split of an input into newline-separated fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#define FUZZ_CHECK(condition)                                                               \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                         \
    }                                                                                       \
  } while (false)

namespace gamebox::fuzz {

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The input cut at each '\n' into `count` fields; the last one takes the rest.
inline std::vector<std::string_view> Fields(std::string_view input, std::size_t count) {
  std::vector<std::string_view> fields;
  while (fields.size() + 1 < count) {
    const std::size_t end = input.find('\n');
    fields.push_back(input.substr(0, end));
    input = end == std::string_view::npos ? std::string_view{} : input.substr(end + 1);
  }
  fields.push_back(input);
  return fields;
}

// Offsets where a character starts: a byte with its high bit set starts a two-byte one.
inline std::vector<std::size_t> CharacterStarts(std::string_view text) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); i += (static_cast<unsigned char>(text[i]) & 0x80) ? 2 : 1)
    starts.push_back(i);
  return starts;
}

inline bool IsSuffix(std::string_view whole, std::string_view part) {
  return part.size() <= whole.size() && whole.substr(whole.size() - part.size()) == part;
}
inline bool IsPrefix(std::string_view whole, std::string_view part) {
  return part.size() <= whole.size() && whole.substr(0, part.size()) == part;
}

}  // namespace gamebox::fuzz
