// Conversion between the system's GBK byte texts and the encodings the toolkits
// speak. Characters that cannot be converted become "?".
#pragma once

#include <string>
#include <string_view>

namespace gamebox::platform {

std::string Utf8ToGbk(std::string_view utf8);
std::string GbkToUtf8(std::string_view gbk);

#ifdef _WIN32
std::wstring GbkToWide(std::string_view gbk);
std::string WideToGbk(std::wstring_view wide);
#endif

}  // namespace gamebox::platform
