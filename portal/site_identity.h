// Which site this copy belongs to: the key cut from the executable's file name, the
// site-lookup request, and the values derived from the site name.
#pragma once

#include <future>
#include <string>
#include <string_view>

#include "platform/services.h"

namespace gamebox::portal {

inline constexpr std::string_view kDefaultSiteName = "qolvi";
inline constexpr std::string_view kClientVersion = "2.0";

// Written once at start-up.
struct SiteValues {
  std::string site_name;
  std::string official_host;   // "www." + site name + ".com"
  std::string box_title;       // site name + 游戏盒子
  std::string client_version;  // "2.0"
};

// The file name after the last separator (two-byte aware).
std::string ExeNameFromPath(std::string_view path, char separator);
// The directory before the last separator, without it.
std::string RunDirectoryFromPath(std::string_view path, char separator);

std::string SiteKeyFromExeName(std::string_view exe_name);
// "http://" + host + "/api/mysite.asp?site=" + key, cut at its first "#".
std::string SiteLookupAddress(std::string_view lookup_host, std::string_view key);
std::string SiteNameFromReply(std::string_view body);
// A reply whose status is not 2xx is a failed lookup: the default name. Otherwise the
// name from its body.
std::string SiteNameFromReply(const platform::HttpReply& reply);
SiteValues DeriveSiteValues(std::string_view site_name);  // site_name too

// A site lookup on its way: sent by StartSiteLookup, read by Wait where start-up needs
// the site name. Sending it early lets its round trip run while the program starts.
class SiteLookup {
 public:
  SiteLookup() = default;  // none sent
  bool sent() const { return reply_.valid(); }
  // Blocks until the reply is there and returns the site name by the lookup's rules,
  // with their diagnostic lines. Once; a lookup never sent is sent now.
  std::string Wait(platform::Services& services);

 private:
  friend SiteLookup StartSiteLookup(platform::ProcessInfo& process, platform::HttpClient& http,
                                    const platform::Settings& settings);
  std::string host_;
  std::future<platform::HttpReply> reply_;
};

// Reads the executable's name and sends the lookup request without waiting for it.
SiteLookup StartSiteLookup(platform::Services& services);
// The same with only the services it needs, for a start that has not made the others yet.
SiteLookup StartSiteLookup(platform::ProcessInfo& process, platform::HttpClient& http,
                           const platform::Settings& settings);
// Reads the executable's name, asks the lookup service and returns the site name.
std::string ResolveSiteIdentity(platform::Services& services);

}  // namespace gamebox::portal
