/*
 * Converts between GBK and UTF-8 by way of UTF-16, since the Windows calls translate only to or
 * from wide text. Both helpers call the system twice, first to measure and then to fill; empty
 * input or a failed measurement gives an empty string.
 */
#include "platform/codepage.h"

#include <windows.h>

namespace gamebox::platform {
namespace {

// The system's texts are GBK whatever the machine's ANSI code page is.
constexpr UINT kGbkCodePage = 936;

std::wstring ToWide(std::string_view bytes, UINT code_page) {
  if (bytes.empty()) return {};
  // A null buffer of size 0 asks for the length only. As the input size is explicit, no terminator
  // is counted, and the string is sized exactly.
  const int length = MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), length);
  return wide;
}

std::string FromWide(std::wstring_view wide, UINT code_page) {
  if (wide.empty()) return {};
  // "?" for characters the code page lacks (the default character; not allowed for UTF-8).
  const char* default_char = code_page == CP_UTF8 ? nullptr : "?";
  const int length =
      WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, default_char, nullptr);
  if (length <= 0) return {};
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), length, default_char,
                      nullptr);
  return bytes;
}

}  // namespace

std::wstring GbkToWide(std::string_view gbk) { return ToWide(gbk, kGbkCodePage); }
std::string WideToGbk(std::wstring_view wide) { return FromWide(wide, kGbkCodePage); }

std::string Utf8ToGbk(std::string_view utf8) { return WideToGbk(ToWide(utf8, CP_UTF8)); }
// For example, a two-byte GBK ideograph becomes one UTF-16 unit, then three UTF-8 bytes.
std::string GbkToUtf8(std::string_view gbk) { return FromWide(GbkToWide(gbk), CP_UTF8); }

}  // namespace gamebox::platform
