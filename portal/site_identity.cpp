#include "portal/site_identity.h"

#include "text/bytes.h"
#include "text/system_texts.h"

namespace gamebox::portal {

namespace {

constexpr std::size_t kExtensionBytes = 4;  // the dot and three letters, whatever they are

}  // namespace

std::string ExeNameFromPath(std::string_view path, char separator) {
  const std::size_t at = text::FindLast(path, std::string_view(&separator, 1));
  return std::string(at == 0 ? path : path.substr(at));
}

std::string RunDirectoryFromPath(std::string_view path, char separator) {
  const std::size_t at = text::FindLast(path, std::string_view(&separator, 1));
  return std::string(at == 0 ? std::string_view{} : path.substr(0, at - 1));
}

std::string SiteKeyFromExeName(std::string_view exe_name) {
  if (exe_name.size() <= kExtensionBytes) return {};
  const std::string stem = text::FirstBytes(exe_name, exe_name.size() - kExtensionBytes);
  return text::CutBefore(text::CutBefore(stem, "_"), "-");
}

std::string SiteLookupAddress(std::string_view lookup_host, std::string_view key) {
  std::string address = "http://";
  address.append(lookup_host).append("/api/mysite.asp?site=").append(key);
  return text::CutBefore(address, "#");
}

std::string SiteNameFromReply(std::string_view body) {
  const std::string_view name = body.substr(0, body.find('\0'));
  if (name.size() < 2) return std::string(kDefaultSiteName);
  return std::string(name);
}

std::string SiteNameFromReply(const platform::HttpReply& reply) {
  const bool succeeded = reply.status >= 200 && reply.status <= 299;
  return SiteNameFromReply(succeeded ? std::string_view(reply.body) : std::string_view());
}

SiteValues DeriveSiteValues(std::string_view site_name) {
  SiteValues values;
  values.site_name = std::string(site_name);
  values.official_host = "www." + values.site_name + ".com";
  values.box_title = values.site_name + text::Texts().box_title_suffix;
  values.client_version = std::string(kClientVersion);
  return values;
}

std::string ResolveSiteIdentity(platform::Services& services) {
  const std::string exe_name =
      ExeNameFromPath(services.process.ExecutablePath(), services.process.PathSeparator());
  const std::string key = SiteKeyFromExeName(exe_name);
  return SiteNameFromReply(services.http.Get(SiteLookupAddress(services.settings.site_lookup_host, key)));
}

}  // namespace gamebox::portal
