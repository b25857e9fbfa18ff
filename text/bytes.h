// Byte texts: the system's texts are byte strings in the ANSI code page (GBK).
// Lengths and positions count bytes; positions are 1-based; an empty std::string
// stands for a missing text. Searches step over two-byte characters: a byte with
// its high bit set starts one, and no match starts on its second byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gamebox::text {

using Bytes = std::string;

// 1-based position of the first occurrence of `needle` in `haystack`, 0 when absent.
// An empty needle is never found.
std::size_t Find(std::string_view haystack, std::string_view needle);

inline bool Contains(std::string_view haystack, std::string_view needle) { return Find(haystack, needle) != 0; }

// 1-based position of the last occurrence of `needle`, 0 when absent.
std::size_t FindLast(std::string_view haystack, std::string_view needle);

// The bytes before the first occurrence of `needle`; the whole text when absent.
Bytes CutBefore(std::string_view haystack, std::string_view needle);

// Every non-overlapping occurrence of `from`, left to right, replaced by `to`.
Bytes ReplaceAll(std::string_view haystack, std::string_view from, std::string_view to);

// The first `count` bytes (the whole text when it is shorter). A two-byte character
// at the cut may be split.
Bytes FirstBytes(std::string_view text, std::size_t count);

// The text with & < > " ' escaped for HTML, in text and in quoted attribute values; every
// other byte as it is. A two-byte character's second byte is 0x40 and up, never one of
// these signs, so the escapes never split a character.
Bytes HtmlEscaped(std::string_view text);

}  // namespace gamebox::text
