/*
 * Finds the site name and derives the values built on it. The executable's path gives the file
 * name, that gives the key, and the key goes into a lookup request sent by StartSiteLookup. The
 * SiteLookup it returns holds the host and the pending reply until Wait turns the reply into a
 * name, or into the default with a diagnostic line. DeriveSiteValues then works from that name
 * alone.
 */
#include "portal/site_identity.h"

#include "platform/diagnostics.h"
#include "text/bytes.h"
#include "text/system_texts.h"

namespace gamebox::portal {

namespace {

constexpr std::size_t kExtensionBytes = 4;  // the dot and three letters, whatever they are
constexpr std::size_t kShortestSiteName = 2;

// The reply up to its first NUL byte.
std::string_view NameInReply(std::string_view body) { return body.substr(0, body.find('\0')); }

// Only a 2xx answer names the site: an error page is no name.
bool Succeeded(const platform::HttpReply& reply) { return reply.status >= 200 && reply.status <= 299; }

}  // namespace

std::string ExeNameFromPath(std::string_view path, char separator) {
  // FindLast counts from 1 and gives 0 for no match. In "C:\Games\abc.exe" it gives 9, so
  // substr(9) starts just after the separator, and RunDirectoryFromPath takes the 8 bytes before
  // it.
  const std::size_t at = text::FindLast(path, std::string_view(&separator, 1));
  return std::string(at == 0 ? path : path.substr(at));
}

std::string RunDirectoryFromPath(std::string_view path, char separator) {
  const std::size_t at = text::FindLast(path, std::string_view(&separator, 1));
  return std::string(at == 0 ? std::string_view{} : path.substr(0, at - 1));
}

std::string SiteKeyFromExeName(std::string_view exe_name) {
  // Guards the unsigned subtraction below, which would wrap for a name shorter than the extension.
  if (exe_name.size() <= kExtensionBytes) return {};
  const std::string stem = text::FirstBytes(exe_name, exe_name.size() - kExtensionBytes);
  // Both cuts together keep what stands before the earlier mark: "abc-x_y" becomes "abc-x" and
  // then "abc".
  return text::CutBefore(text::CutBefore(stem, "_"), "-");
}

std::string SiteLookupAddress(std::string_view lookup_host, std::string_view key) {
  std::string address = "http://";
  address.append(lookup_host).append("/api/mysite.asp?site=").append(key);
  return text::CutBefore(address, "#");
}

std::string SiteNameFromReply(std::string_view body) {
  const std::string_view name = NameInReply(body);
  if (name.size() < kShortestSiteName) return std::string(kDefaultSiteName);
  return std::string(name);
}

std::string SiteNameFromReply(const platform::HttpReply& reply) {
  // A failed reply is passed on as an empty body, which is too short and so gives the default
  // name.
  return SiteNameFromReply(Succeeded(reply) ? std::string_view(reply.body) : std::string_view());
}

SiteValues DeriveSiteValues(std::string_view site_name) {
  SiteValues values;
  values.site_name = std::string(site_name);
  values.official_host = "www." + values.site_name + ".com";
  values.box_title = values.site_name + text::Texts().box_title_suffix;
  values.client_version = std::string(kClientVersion);
  return values;
}

SiteLookup StartSiteLookup(platform::ProcessInfo& process, platform::HttpClient& http,
                           const platform::Settings& settings) {
  const std::string exe_name = ExeNameFromPath(process.ExecutablePath(), process.PathSeparator());
  SiteLookup lookup;
  // Kept so that Wait reports the host the request really went to.
  lookup.host_ = settings.site_lookup_host;
  lookup.reply_ = http.GetAhead(SiteLookupAddress(lookup.host_, SiteKeyFromExeName(exe_name)));
  return lookup;
}

SiteLookup StartSiteLookup(platform::Services& services) {
  return StartSiteLookup(services.process, services.http, services.settings);
}

std::string SiteLookup::Wait(platform::Services& services) {
  if (!sent()) *this = StartSiteLookup(services);
  const std::string& host = host_;
  if (host.empty()) {
    platform::Diagnose(
        "no site-lookup host is set (GAMEBOX_SITE_LOOKUP_HOST or SiteLookupHost in gamebox.ini); "
        "the default site ",
        kDefaultSiteName, " follows");
  }
  // get() empties the future, so sent() is false from here on and another Wait would send a new
  // request.
  const platform::HttpReply reply = reply_.get();
  const bool succeeded = Succeeded(reply);
  // The same conditions as in SiteNameFromReply; they must change together, or a fallback could go
  // unreported.
  if (!succeeded || NameInReply(reply.body).size() < kShortestSiteName) {
    // Names the host only, as everywhere in these lines.
    const std::string_view shown_host = host.empty() ? std::string_view("(no host)") : std::string_view(host);
    if (succeeded) {
      const std::size_t bytes = NameInReply(reply.body).size();
      platform::Diagnose("site lookup at ", shown_host, " answered with ", bytes, bytes == 1 ? " byte" : " bytes",
                         ", too short for a site name; using the default site ", kDefaultSiteName);
    } else {
      const std::string failure = reply.failure.empty() ? "HTTP " + std::to_string(reply.status) : reply.failure;
      platform::Diagnose("site lookup at ", shown_host, " failed (", failure, "); using the default site ",
                         kDefaultSiteName);
    }
  }
  return SiteNameFromReply(reply);
}

std::string ResolveSiteIdentity(platform::Services& services) { return StartSiteLookup(services).Wait(services); }

}  // namespace gamebox::portal
