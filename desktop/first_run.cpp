#include "desktop/first_run.h"

#include <cstdint>
#include <span>

#include "platform/codepage.h"
#include "text/bytes.h"
#include "text/system_texts.h"
#include "ui/resources/resources.h"

namespace gamebox::desktop {

namespace {

constexpr std::string_view kHomePagePrefix = "<meta http-equiv=refresh content='0;url=http://";
constexpr std::string_view kHomePageSuffix = "'>";
// The name the settings reader looks for beside the executable.
constexpr std::string_view kSettingsFileName = "gamebox.ini";

std::string Join(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out += p;
  return out;
}

std::string AppDataFolder(platform::Shell& shell) { return shell.SpecialFolderPath(platform::SpecialFolder::AppData); }
std::string DesktopFolder(platform::Shell& shell) { return shell.SpecialFolderPath(platform::SpecialFolder::Desktop); }

}  // namespace

std::string MenuEntryId(std::string_view official_host) { return Join({"gamebox-", official_host}); }

bool ShouldOfferShortcut(std::string_view exe_name) { return !text::Contains(exe_name, "_"); }

InstallPathSet InstallPaths(std::string_view run_directory, std::string_view exe_name, std::string_view app_data_folder,
                            std::string_view desktop_folder, std::string_view official_host,
                            std::string_view client_version, char separator) {
  const text::SystemTexts& t = text::Texts();
  const std::string_view sep(&separator, 1);
  InstallPathSet p;
  p.source_path = Join({run_directory, sep, exe_name});
  p.install_folder = Join({app_data_folder, official_host});
  p.installed_copy_path = text::ReplaceAll(Join({app_data_folder, official_host, sep, exe_name}), ".exe",
                                           Join({"_", client_version, ".exe"}));
  p.shortcut_path = Join({desktop_folder, official_host, t.shortcut_name_suffix});
  p.shortcut_description = Join({official_host, t.shortcut_description_suffix});
  p.home_page_file = Join({app_data_folder, official_host, sep, t.home_page_prefix, official_host, t.home_page_suffix});
  p.settings_file = Join({portal::RunDirectoryFromPath(p.installed_copy_path, separator), sep, kSettingsFileName});
  return p;
}

std::string HomePageContent(std::string_view official_host) {
  return Join({kHomePagePrefix, text::HtmlEscaped(official_host), kHomePageSuffix});
}

std::string SettingsFileContent(const platform::Settings& settings, std::string_view line_end) {
  const std::pair<std::string_view, const std::string&> lines[] = {
      {"SiteLookupHost", settings.site_lookup_host},
      {"SigningKey", settings.signing_key},
      {"GameWebGL", settings.game_webgl},
  };
  std::string content;
  for (const auto& [key, value] : lines) {
    if (value.empty() || value.find_first_of("\r\n") != std::string::npos) continue;
    content += Join({key, "=", value, line_end});
  }
  return content;
}

namespace {

// No separator, "..", control character or character file names may not hold. With
// `two_byte_aware`, a byte with its high bit set starts a GBK character whose trail
// byte is not looked at; otherwise (converted text) such bytes are plain characters.
bool HoldsNoPathSyntax(std::string_view name, bool two_byte_aware) {
  if (name.empty() || name == ".") return false;
  if (two_byte_aware ? text::Contains(name, "..") : name.find("..") != std::string_view::npos) return false;
  constexpr std::string_view kForbidden = "/\\<>:\"|?*";
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c >= 0x80) {
      if (two_byte_aware) ++i;  // its trail byte may equal "\" or "|" without being one
      continue;
    }
    if (c < 0x20 || c == 0x7F) return false;
    if (kForbidden.find(static_cast<char>(c)) != std::string_view::npos) return false;
  }
  return true;
}

}  // namespace

bool IsSafeHostForPaths(std::string_view official_host) {
  if (!HoldsNoPathSyntax(official_host, /*two_byte_aware=*/true)) return false;
  // The file functions see the host converted from GBK, followed by a separator. A
  // byte the conversion reads differently (a lone 0x80, 0xFF, a lead byte before the
  // separator) must not let a separator or ".." through, nor swallow the one after it;
  // a byte it cannot convert comes out as "?", which no name may hold.
  const std::string converted = platform::GbkToUtf8(std::string(official_host) + "\\");
  if (converted.empty() || converted.back() != '\\') return false;
  return HoldsNoPathSyntax(std::string_view(converted).substr(0, converted.size() - 1), /*two_byte_aware=*/false);
}

void OfferDesktopShortcut(const portal::SiteValues& site, ui::Windows& windows, platform::Services& services) {
  const std::string exe_path = services.process.ExecutablePath();
  const char sep = services.process.PathSeparator();
  const std::string exe_name = portal::ExeNameFromPath(exe_path, sep);
  const std::string run_directory = portal::RunDirectoryFromPath(exe_path, sep);
  const std::string& host = site.official_host;
  const std::string& version = site.client_version;

  if (!ShouldOfferShortcut(exe_name)) return;
  // A host that would lead the files elsewhere is not offered at all.
  if (!IsSafeHostForPaths(host)) return;
  if (!windows.Confirm(text::Texts().confirm_shortcut)) return;

  platform::Shell& shell = services.shell;
  auto paths = [&](const std::string& app_data, const std::string& desktop) {
    return InstallPaths(run_directory, exe_name, app_data, desktop, host, version, sep);
  };
  // Each step runs whatever became of the ones before it; the folders are read
  // again where the sequence reads them.
  const std::string source_path = paths("", "").source_path;
  const std::string installed_copy_path = paths(AppDataFolder(shell), "").installed_copy_path;
  shell.CreateDirectory(paths(AppDataFolder(shell), "").install_folder);
  shell.CopyFile(source_path, installed_copy_path);
  // The copy starts with the settings this run has, wherever they came from, so it
  // reaches the same site without the environment or a file of the user's own.
  const std::string settings = SettingsFileContent(services.settings, sep == '\\' ? "\r\n" : "\n");
  if (!settings.empty()) shell.WriteSettingsFile(paths(AppDataFolder(shell), "").settings_file, settings);
  const InstallPathSet with_desktop = paths("", DesktopFolder(shell));
  // The launcher shows the program icon that the menu step installs under the entry's id.
  const std::string menu_id = MenuEntryId(host);
  shell.CreateShortcut(with_desktop.shortcut_path, installed_copy_path, with_desktop.shortcut_description, menu_id);
  // Where the desktop has an applications menu, the copy is found there too, also
  // when there is no desktop folder.
  const std::span<const std::uint8_t> icon = ui::ProgramIconBytes();
  shell.AddToApplicationsMenu({menu_id, site.box_title, installed_copy_path, with_desktop.shortcut_description,
                               std::string(icon.begin(), icon.end())});
  shell.WriteFile(paths(AppDataFolder(shell), "").home_page_file, HomePageContent(host));
}

}  // namespace gamebox::desktop
