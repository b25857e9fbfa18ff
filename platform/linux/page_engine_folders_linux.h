// Where the page engine keeps a site's cookies, local storage, databases, cache and HSTS
// list: one data folder and one cache folder per site key, under the XDG data and cache
// folders, so that every file name of one site's program (abc.exe, abc-setup_2.exe, the
// copy abc_2.0.exe) shares the player's logins and saves, and no two sites share them.
#pragma once

#include <string>
#include <string_view>

namespace gamebox::platform::linux_ {

struct PageEngineFolders {
  std::string data;   // empty: the engine's own default
  std::string cache;  // empty: the engine's own default
};

// The folder's name for a site key (GBK): the key's UTF-8 bytes, with every byte other than
// ASCII letters, digits, '-', '_' and a '.' that does not lead written as %XX; "%" for the
// empty key. Two keys never share a name. Pure.
std::string SiteFolderName(std::string_view site_key);

// $XDG_DATA_HOME/gamebox/<name> and $XDG_CACHE_HOME/gamebox/<name> for `site_key`. The engine
// named its folders after the program's file before (`earlier_name`, UTF-8): a folder left
// there is moved into the new place when the new one does not exist yet, with a diagnostic
// line. Nothing else is made or moved; the engine makes what it needs.
PageEngineFolders SitePageEngineFolders(std::string_view site_key, std::string_view earlier_name);

}  // namespace gamebox::platform::linux_
