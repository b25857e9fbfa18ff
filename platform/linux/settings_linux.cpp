#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>

#include "platform/linux/linux_services.h"
#include "platform/settings.h"

namespace gamebox::platform::linux_ {

namespace {

constexpr const char* kFileName = "gamebox.ini";

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string ExecutableDirectory() {
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(length));
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
std::string ConfigurationFolder() {
  std::string xdg = Environment("XDG_CONFIG_HOME");
  if (!xdg.empty() && xdg.front() == '/') return xdg;
  std::string home = Environment("HOME");
  if (home.empty()) {
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) home = entry->pw_dir;
  }
  return home.empty() ? std::string() : home + "/.config";
}

// A file that cannot be read (a folder, a pipe, no permission, a read error) counts
// as missing. Only a regular file is read, opened without blocking so a pipe cannot
// hold up the start; a bound keeps a wrong file from costing memory.
std::map<std::string, std::string> ReadSettingsFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return {};
  std::string content;
  struct stat info {};
  bool readable = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  char buffer[4096];
  while (readable && content.size() < std::size_t{64} * 1024) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0) readable = false;
    if (got <= 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return readable ? ParseSettingsText(content) : std::map<std::string, std::string>{};
}

// An empty value counts as not given, so a later source can still supply it.
void TakeIfUnset(std::string& value, const std::string& candidate) {
  if (value.empty()) value = candidate;
}

void TakeFrom(Settings& settings, const std::map<std::string, std::string>& values) {
  if (auto it = values.find("SiteLookupHost"); it != values.end()) TakeIfUnset(settings.site_lookup_host, it->second);
  if (auto it = values.find("SigningKey"); it != values.end()) TakeIfUnset(settings.signing_key, it->second);
  if (auto it = values.find("GameWebGL"); it != values.end()) TakeIfUnset(settings.game_webgl, it->second);
}

class LinuxSettingsSource final : public SettingsSource {
 public:
  explicit LinuxSettingsSource(std::string executable_directory)
      : executable_directory_(std::move(executable_directory)) {}

  // Per value, the first source that has it wins: the environment, the file beside
  // the executable, the file in the user's configuration folder.
  Settings Load() override {
    Settings settings;
    TakeIfUnset(settings.site_lookup_host, Environment("GAMEBOX_SITE_LOOKUP_HOST"));
    TakeIfUnset(settings.signing_key, Environment("GAMEBOX_SIGNING_KEY"));
    TakeIfUnset(settings.game_webgl, Environment("GAMEBOX_GAME_WEBGL"));
    // The key is read once; no child (the page engine, the default browser) may inherit it.
    unsetenv("GAMEBOX_SIGNING_KEY");
    if (!executable_directory_.empty()) TakeFrom(settings, ReadSettingsFile(executable_directory_ + "/" + kFileName));
    if (const std::string folder = ConfigurationFolder(); !folder.empty()) {
      TakeFrom(settings, ReadSettingsFile(folder + "/gamebox/" + kFileName));
    }
    return settings;
  }

 private:
  std::string executable_directory_;
};

}  // namespace

std::unique_ptr<SettingsSource> CreateSettingsSource() {
  return std::make_unique<LinuxSettingsSource>(ExecutableDirectory());
}

std::unique_ptr<SettingsSource> CreateSettingsSource(std::string executable_directory) {
  return std::make_unique<LinuxSettingsSource>(std::move(executable_directory));
}

}  // namespace gamebox::platform::linux_
