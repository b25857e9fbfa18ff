// The first-run offer: a per-site copy of the program, a desktop shortcut to it and
// a home-page redirect file.
#pragma once

#include <string>
#include <string_view>

#include "platform/services.h"
#include "portal/site_identity.h"
#include "ui/windows/window_rules.h"

namespace gamebox::desktop {

struct InstallPathSet {
  std::string source_path;
  std::string install_folder;
  std::string installed_copy_path;
  std::string shortcut_path;
  std::string shortcut_description;
  std::string home_page_file;
  std::string settings_file;  // gamebox.ini in the copy's own folder
};

bool ShouldOfferShortcut(std::string_view exe_name);
// `separator` is the platform's path separator ('\\' on Windows).
InstallPathSet InstallPaths(std::string_view run_directory, std::string_view exe_name, std::string_view app_data_folder,
                            std::string_view desktop_folder, std::string_view official_host,
                            std::string_view client_version, char separator = '\\');
std::string HomePageContent(std::string_view official_host);
// The name of the copy's applications-menu entry and icon: one per site.
std::string MenuEntryId(std::string_view official_host);
// The settings file the copy starts with: a key=value line for each setting that is set
// (a value holding a line break is left out, as it would read back as another line).
// Empty when none is.
std::string SettingsFileContent(const platform::Settings& settings, std::string_view line_end);
// False when the host could change where files land (a separator, "..", a control
// character, a character file names may not hold), as GBK bytes or once converted to
// the platform's path text.
bool IsSafeHostForPaths(std::string_view official_host);

void OfferDesktopShortcut(const portal::SiteValues& site, ui::Windows& windows, platform::Services& services);

}  // namespace gamebox::desktop
