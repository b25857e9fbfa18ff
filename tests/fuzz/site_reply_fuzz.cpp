// Lookup reply -> site values, and the lookup request. Input: the reply body (all of it).
#include <string>

#include "fuzz_check.h"
#include "portal/site_identity.h"
#include "text/bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace portal = gamebox::portal;
  const std::string_view body = gamebox::fuzz::AsText(data, size);

  const std::string name = portal::SiteNameFromReply(body);
  const std::string_view before_nul = body.substr(0, body.find('\0'));
  // The reply up to its first NUL names the site; less than two bytes means the default.
  FUZZ_CHECK(name == (before_nul.size() < 2 ? std::string(portal::kDefaultSiteName) : std::string(before_nul)));
  FUZZ_CHECK(name.find('\0') == std::string::npos && name.size() >= 2);

  const portal::SiteValues values = portal::DeriveSiteValues(name);
  FUZZ_CHECK(values.site_name == name);
  FUZZ_CHECK(values.official_host == "www." + name + ".com");
  FUZZ_CHECK(gamebox::fuzz::IsPrefix(values.box_title, name) && values.box_title.size() > name.size());
  FUZZ_CHECK(values.client_version == portal::kClientVersion);

  // The same body used as a lookup host and key: the request stops before its first "#".
  const std::string address = portal::SiteLookupAddress(before_nul, name);
  const std::string full = "http://" + std::string(before_nul) + "/api/mysite.asp?site=" + name;
  FUZZ_CHECK(gamebox::fuzz::IsPrefix(full, address) && gamebox::fuzz::IsPrefix(address, "http://"));
  FUZZ_CHECK(!gamebox::text::Contains(address, "#"));
  if (!gamebox::text::Contains(full, "#")) FUZZ_CHECK(address == full);
  return 0;
}
