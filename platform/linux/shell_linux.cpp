// The first-run offer's files on a freedesktop desktop, and the default browser
// through GIO. Paths arrive as GBK texts and are converted to UTF-8 at the call.
#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "platform/codepage.h"
#include "platform/diagnostics.h"
#include "platform/linux/linux_services.h"
#include "platform/shell.h"

namespace gamebox::platform::linux_ {
namespace {

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  if (const passwd* entry = getpwuid(getuid());
      entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/') {
    return entry->pw_dir;
  }
  return {};
}

// An XDG base folder from its variable; a relative value counts as unset.
std::string XdgBaseFolder(const char* variable, std::string_view fallback_under_home) {
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') return value;
  const std::string home = HomeFolder();
  if (home.empty()) return {};
  return home + "/" + std::string(fallback_under_home);
}

// XDG_DESKTOP_DIR from user-dirs.dirs: a line XDG_DESKTOP_DIR="$HOME/..." or "/...".
std::string DesktopFolderFromUserDirs() {
  const std::string config = XdgBaseFolder("XDG_CONFIG_HOME", ".config");
  if (config.empty()) return {};
  std::ifstream dirs(config + "/user-dirs.dirs");
  const std::string key = "XDG_DESKTOP_DIR=\"";
  std::string line;
  std::string found;
  while (std::getline(dirs, line)) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    const size_t open = start + key.size();
    const size_t close = line.find('"', open);
    if (close == std::string::npos) continue;
    std::string value = line.substr(open, close - open);
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
      const std::string home = HomeFolder();
      if (home.empty()) continue;
      value.replace(0, 5, home);
    } else if (value.empty() || value[0] != '/') {
      continue;
    }
    found = value;  // the last valid line wins, as the file's readers do
  }
  return found;
}

std::string WithTrailingSlash(std::string path) {
  if (!path.empty() && path.back() != '/') path.push_back('/');
  return path;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

bool WriteBytes(const std::string& utf8_path, std::string_view bytes, mode_t mode = 0644) {
  const int fd = ::open(utf8_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, bytes);
  return ::close(fd) == 0 && written;
}

// Writes a file only the user may read: a temporary file made with mode 0600 is
// renamed over the destination, so an older file that others could read never
// receives the bytes.
bool WritePrivately(const std::string& utf8_path, std::string_view bytes) {
  std::string temporary = utf8_path + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return false;
  bool written = ::fchmod(fd, 0600) == 0 && WriteAll(fd, bytes);
  written = ::close(fd) == 0 && written;
  if (!written || ::rename(temporary.c_str(), utf8_path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    errno = error;
    return false;
  }
  return true;
}

// One quoted Exec argument: inside double quotes, \ " ` $ take a backslash; % is the
// field-code sign anywhere in Exec and is doubled. The key file writer then doubles
// every backslash once more, as the launcher format asks.
std::string QuotedExecArgument(std::string_view argument) {
  std::string quoted = "\"";
  for (const char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted.push_back('\\');
    if (c == '%') quoted.push_back('%');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

// The Exec value that starts `program` with no argument. GLib's launcher reader looks
// the first argument up as a file before it undoes the doubled "%", and so refuses a
// program whose path holds one. Such a path goes as an argument instead, to a fixed
// shell line that runs its $0: the path is data there, never read as shell code.
std::string ExecLine(std::string_view program) {
  if (program.find('%') == std::string_view::npos) return QuotedExecArgument(program);
  return "/bin/sh -c " + QuotedExecArgument("exec \"$0\"") + " " + QuotedExecArgument(program);
}

// "name.lnk" becomes "name.desktop"; a name without the extension gets ".desktop".
std::string LauncherPath(std::string path) {
  constexpr std::string_view kLink = ".lnk";
  constexpr std::string_view kLauncher = ".desktop";
  if (path.size() >= kLink.size() && path.compare(path.size() - kLink.size(), kLink.size(), kLink) == 0) {
    path.resize(path.size() - kLink.size());
  } else if (path.size() >= kLauncher.size() &&
             path.compare(path.size() - kLauncher.size(), kLauncher.size(), kLauncher) == 0) {
    return path;
  }
  return path + std::string(kLauncher);
}

// The launcher file's text: an application started with no argument.
std::string LauncherText(const std::string& utf8_name, const std::string& utf8_comment, const std::string& utf8_target,
                         const std::string& icon_name) {
  g_autoptr(GKeyFile) entry = g_key_file_new();
  const char* group = G_KEY_FILE_DESKTOP_GROUP;
  g_key_file_set_string(entry, group, G_KEY_FILE_DESKTOP_KEY_TYPE, G_KEY_FILE_DESKTOP_TYPE_APPLICATION);
  g_key_file_set_string(entry, group, G_KEY_FILE_DESKTOP_KEY_NAME, utf8_name.c_str());
  g_key_file_set_string(entry, group, G_KEY_FILE_DESKTOP_KEY_COMMENT, utf8_comment.c_str());
  g_key_file_set_string(entry, group, G_KEY_FILE_DESKTOP_KEY_EXEC, ExecLine(utf8_target).c_str());
  if (!icon_name.empty()) g_key_file_set_string(entry, group, G_KEY_FILE_DESKTOP_KEY_ICON, icon_name.c_str());
  g_key_file_set_boolean(entry, group, G_KEY_FILE_DESKTOP_KEY_TERMINAL, FALSE);
  gsize length = 0;
  g_autofree gchar* text = g_key_file_to_data(entry, &length, nullptr);
  return text == nullptr ? std::string() : std::string(text, length);
}

// The size of the icon theme folder the menu icon goes to.
constexpr int kMenuIconSize = 64;

// Decodes the icon file's largest image and writes it as a PNG of the theme's size.
bool WriteIconAsPng(const std::string& icon_file, const std::string& utf8_path) {
  if (icon_file.empty()) return false;
  g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new_with_type("ico", nullptr);
  if (loader == nullptr) return false;
  const bool decoded =
      gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(icon_file.data()), icon_file.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* image = decoded ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;  // owned by the loader
  if (image == nullptr) return false;
  g_autoptr(GdkPixbuf) sized =
      gdk_pixbuf_get_width(image) == kMenuIconSize && gdk_pixbuf_get_height(image) == kMenuIconSize
          ? GDK_PIXBUF(g_object_ref(image))
          : gdk_pixbuf_scale_simple(image, kMenuIconSize, kMenuIconSize, GDK_INTERP_BILINEAR);
  return sized != nullptr && gdk_pixbuf_save(sized, utf8_path.c_str(), "png", nullptr, nullptr);
}

// The first-run offer's steps each go on whatever became of the one before.
void ReportFailedStep(std::string_view step, const std::string& gbk_path) {
  const int error = errno;
  Diagnose("could not ", step, " ", gbk_path, " (", std::strerror(error), "); the other steps go on");
}

class LinuxShell final : public Shell {
 public:
  std::string SpecialFolderPath(SpecialFolder folder) override {
    std::string path;
    switch (folder) {
      case SpecialFolder::AppData: path = XdgBaseFolder("XDG_DATA_HOME", ".local/share"); break;
      case SpecialFolder::Desktop:
        path = DesktopFolderFromUserDirs();
        if (path.empty()) {
          const std::string home = HomeFolder();
          if (!home.empty()) path = home + "/Desktop";
        }
        break;
    }
    if (path.empty()) return {};
    return Utf8ToGbk(WithTrailingSlash(path));
  }

  void CreateDirectory(const std::string& path) override {
    if (::mkdir(GbkToUtf8(path).c_str(), 0755) != 0 && errno != EEXIST) ReportFailedStep("create the folder", path);
  }

  // Writes a temporary file beside the destination and renames it over the
  // destination, so a destination that is running keeps running its old image.
  void CopyFile(const std::string& from, const std::string& to) override {
    const std::string source = GbkToUtf8(from);
    const std::string destination = GbkToUtf8(to);
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return ReportFailedStep("read the program", from);
    struct stat source_info {};
    struct stat destination_info {};
    if (::fstat(in, &source_info) != 0 || !S_ISREG(source_info.st_mode) ||
        (::stat(destination.c_str(), &destination_info) == 0 && destination_info.st_dev == source_info.st_dev &&
         destination_info.st_ino == source_info.st_ino)) {
      ::close(in);
      return;
    }
    const size_t slash = destination.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : destination.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? destination : destination.substr(slash + 1);
    std::string temporary = folder + "." + name + ".XXXXXX";
    const int out = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (out < 0) {
      ReportFailedStep("copy the program to", to);
      ::close(in);
      return;
    }
    bool copied = true;
    char buffer[64 * 1024];
    for (;;) {
      const ssize_t got = ::read(in, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        copied = got == 0;
        break;
      }
      if (!WriteAll(out, std::string_view(buffer, static_cast<size_t>(got)))) {
        copied = false;
        break;
      }
    }
    ::close(in);
    copied = ::fchmod(out, source_info.st_mode & 07777) == 0 && copied;
    copied = ::close(out) == 0 && copied;
    if (!copied || ::rename(temporary.c_str(), destination.c_str()) != 0) {
      ReportFailedStep("copy the program to", to);
      ::unlink(temporary.c_str());
    }
  }

  void CreateShortcut(const std::string& path, const std::string& target, const std::string& description,
                      const std::string& icon_name) override {
    const std::string launcher = LauncherPath(GbkToUtf8(path));
    const size_t slash = launcher.rfind('/');
    std::string name = slash == std::string::npos ? launcher : launcher.substr(slash + 1);
    name.resize(name.size() - std::string_view(".desktop").size());

    const std::string text = LauncherText(name, GbkToUtf8(description), GbkToUtf8(target), GbkToUtf8(icon_name));
    if (text.empty() || !WriteBytes(launcher, text)) return ReportFailedStep("write the desktop launcher", path);
    // Desktops start only launchers that may run; file managers that keep a trust
    // mark read it from the file's metadata, where there is a store for it.
    ::chmod(launcher.c_str(), 0755);
    g_autoptr(GFile) file = g_file_new_for_path(launcher.c_str());
    g_file_set_attribute_string(file, "metadata::trusted", "true", G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
  }

  // The entry and its icon under $XDG_DATA_HOME, which menus watch: applications/ID.desktop
  // naming the icon ID of the hicolor theme, icons/hicolor/64x64/apps/ID.png.
  void AddToApplicationsMenu(const MenuEntry& entry) override {
    const std::string data = XdgBaseFolder("XDG_DATA_HOME", ".local/share");
    if (data.empty()) return Diagnose("no data folder for the applications menu entry; the other steps go on");
    const std::string id = GbkToUtf8(entry.id);
    const std::string icons =
        data + "/icons/hicolor/" + std::to_string(kMenuIconSize) + "x" + std::to_string(kMenuIconSize) + "/apps";
    std::string icon_name;
    if (g_mkdir_with_parents(icons.c_str(), 0755) == 0 && WriteIconAsPng(entry.icon_file, icons + "/" + id + ".png")) {
      icon_name = id;
    } else {
      Diagnose("could not write the menu icon in ", Utf8ToGbk(icons), "; the menu entry goes without one");
    }
    const std::string applications = data + "/applications";
    const std::string text =
        LauncherText(GbkToUtf8(entry.title), GbkToUtf8(entry.description), GbkToUtf8(entry.target), icon_name);
    if (g_mkdir_with_parents(applications.c_str(), 0755) != 0 || text.empty() ||
        !WriteBytes(applications + "/" + id + ".desktop", text)) {
      ReportFailedStep("write the applications menu entry in", Utf8ToGbk(applications));
    }
  }

  void WriteFile(const std::string& path, const std::string& content) override {
    if (!WriteBytes(GbkToUtf8(path), content)) ReportFailedStep("write", path);
  }

  void WriteSettingsFile(const std::string& path, const std::string& content) override {
    if (!WritePrivately(GbkToUtf8(path), content)) ReportFailedStep("write the settings file", path);
  }

  // GIO starts the handler registered for the address's scheme directly, with the
  // address as one argument; no shell sees it.
  bool OpenWebAddress(const std::string& address) override {
    if (address.empty()) return false;
    g_autoptr(GAppLaunchContext) context = g_app_launch_context_new();
    return g_app_info_launch_default_for_uri(GbkToUtf8(address).c_str(), context, nullptr) != FALSE;
  }
};

}  // namespace

std::unique_ptr<Shell> CreateShell() { return std::make_unique<LinuxShell>(); }

}  // namespace gamebox::platform::linux_
