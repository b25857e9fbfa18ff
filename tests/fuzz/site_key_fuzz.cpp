// File name -> site key: the name and folder cut from a path, and the key cut from the
// name. Input: path \n separator (its first byte; '\' when empty or not ASCII).
#include <string>

#include "fuzz_check.h"
#include "portal/site_identity.h"
#include "text/bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace portal = gamebox::portal;
  using gamebox::fuzz::IsPrefix;
  using gamebox::fuzz::IsSuffix;
  const auto fields = gamebox::fuzz::Fields(gamebox::fuzz::AsText(data, size), 2);
  const std::string_view path = fields[0];
  // A separator is an ASCII byte ('\\' or '/'); a lead byte is no character of its own.
  const char separator = fields[1].empty() || (fields[1][0] & 0x80) ? '\\' : fields[1][0];
  const std::string_view sep(&separator, 1);

  const std::string name = portal::ExeNameFromPath(path, separator);
  const std::string folder = portal::RunDirectoryFromPath(path, separator);
  FUZZ_CHECK(IsSuffix(path, name));
  FUZZ_CHECK(IsPrefix(path, folder));
  if (gamebox::text::Contains(path, sep)) {
    // Split at the last separator that starts a character: nothing is lost or added.
    FUZZ_CHECK(folder + std::string(sep) + name == path);
    FUZZ_CHECK(!gamebox::text::Contains(name, sep));
  } else {
    FUZZ_CHECK(name == path && folder.empty());
  }

  const std::string key = portal::SiteKeyFromExeName(name);
  if (name.size() <= 4) {
    FUZZ_CHECK(key.empty());
  } else {
    // The key is the stem (the name less its four-byte extension) up to its first "_", then "-".
    const std::string_view stem = std::string_view(name).substr(0, name.size() - 4);
    FUZZ_CHECK(IsPrefix(stem, key));
    FUZZ_CHECK(!gamebox::text::Contains(key, "_") && !gamebox::text::Contains(key, "-"));
    FUZZ_CHECK(portal::SiteKeyFromExeName(key + ".exe") == key);  // a key names its own program
    // ... and its installed copy, unless the key ends on a lone lead byte that takes the "_".
    const auto starts = gamebox::fuzz::CharacterStarts(key);
    const bool ends_whole = starts.empty() || (static_cast<unsigned char>(key[starts.back()]) & 0x80) == 0 ||
                            starts.back() + 2 == key.size();
    if (ends_whole) FUZZ_CHECK(portal::SiteKeyFromExeName(key + "_2.0.exe") == key);
  }
  return 0;
}
