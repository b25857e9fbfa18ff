// In-memory platform services for the behaviour tests: scripted answers and a
// record of every call.
#pragma once

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services.h"

namespace gamebox::platform::memory {

struct FakeProcess final : ProcessInfo {
  std::string path = "C:\\Games\\abc.exe";
  char separator = '\\';
  std::string ExecutablePath() override { return path; }
  char PathSeparator() const override { return separator; }
};

struct FakeHttp final : HttpClient {
  std::vector<std::string> requests;
  std::string reply;
  int status = 200;
  std::string failure;                   // what the reply says went wrong
  std::function<void()> during_request;  // runs while the request is "pending"
  // A request sent ahead is recorded when it is sent; with `answers_ahead` its reply is
  // there at once (before anyone waits), otherwise it comes (and `during_request` runs)
  // while it is waited for. No thread either way.
  bool answers_ahead = false;
  HttpReply Get(const std::string& address) override {
    requests.push_back(address);
    return Answer();
  }
  std::future<HttpReply> GetAhead(const std::string& address) override {
    requests.push_back(address);
    if (answers_ahead) {
      std::promise<HttpReply> ready;
      ready.set_value(Answer());
      return ready.get_future();
    }
    return std::async(std::launch::deferred, [this] { return Answer(); });
  }

 private:
  HttpReply Answer() {
    if (during_request) during_request();
    return HttpReply{status, reply, failure};
  }
};

struct FakeClock final : Clock {
  LocalDateTime now{2026, 12, 20, 8, 0, 0};
  LocalDateTime Now() override { return now; }
  // Moves the clock by whole seconds (within a day is enough for the tests).
  void Advance(int seconds);
};

struct FakeDisk final : DiskIdentity {
  std::optional<IdentifyWords> words;
  std::optional<IdentifyWords> ReadFirstDisk() override { return words; }
};

struct ShortcutRecord {
  std::string path, target, description;
};

struct FakeShell final : Shell {
  std::map<SpecialFolder, std::string> folders{{SpecialFolder::AppData, "C:\\Users\\p\\AppData\\Roaming\\"},
                                               {SpecialFolder::Desktop, "C:\\Users\\p\\Desktop\\"}};
  std::vector<std::string> log;  // "mkdir X", "copy A -> B", "shortcut P", "menu ID", "write P", "settings P",
                                 // "open U"
  std::vector<std::string> directories;
  std::vector<std::pair<std::string, std::string>> copies;
  std::vector<ShortcutRecord> shortcuts;
  std::vector<MenuEntry> menu_entries;
  std::map<std::string, std::string> files;
  std::map<std::string, std::string> settings_files;  // written privately
  std::vector<std::string> opened;
  bool open_succeeds = true;
  // A step ("mkdir", "copy", "shortcut", "menu", "write", "settings") that fails: it is
  // logged but leaves nothing.
  std::string failing;

  std::string SpecialFolderPath(SpecialFolder folder) override {
    log.push_back(folder == SpecialFolder::AppData ? "folder appdata" : "folder desktop");
    return folders[folder];
  }
  void CreateDirectory(const std::string& path) override {
    log.push_back("mkdir " + path);
    if (failing != "mkdir") directories.push_back(path);
  }
  void CopyFile(const std::string& from, const std::string& to) override {
    log.push_back("copy " + from + " -> " + to);
    if (failing != "copy") copies.emplace_back(from, to);
  }
  void CreateShortcut(const std::string& path, const std::string& target, const std::string& description) override {
    log.push_back("shortcut " + path);
    if (failing != "shortcut") shortcuts.push_back({path, target, description});
  }
  void AddToApplicationsMenu(const MenuEntry& entry) override {
    log.push_back("menu " + entry.id);
    if (failing != "menu") menu_entries.push_back(entry);
  }
  void WriteFile(const std::string& path, const std::string& content) override {
    log.push_back("write " + path);
    if (failing != "write") files[path] = content;
  }
  void WriteSettingsFile(const std::string& path, const std::string& content) override {
    log.push_back("settings " + path);
    if (failing != "settings") settings_files[path] = content;
  }
  bool OpenWebAddress(const std::string& address) override {
    log.push_back("open " + address);
    opened.push_back(address);
    return open_succeeds;
  }
  // True when anything was written or created.
  bool WroteAnything() const {
    return !directories.empty() || !copies.empty() || !shortcuts.empty() || !menu_entries.empty() || !files.empty() ||
           !settings_files.empty();
  }
};

struct FakeMuteState {
  int binds = 0;
  int releases = 0;
  std::vector<bool> writes;  // every SetMute, in order
  // The output's state: a test sets it to the player's own mute before the window
  // binds; nothing stands for an output whose state cannot be read.
  std::optional<bool> muted;
  int reads = 0;  // every IsMuted
  bool Bound() const { return binds > releases; }
};

struct FakeMixer final : Mixer {
  FakeMuteState state;
  bool has_device = true;
  std::unique_ptr<MuteBinding> BindMasterMute() override;
};

// The claims of every program of one test, by site key: several FakeSingleInstance
// sharing one registry stand for several processes of one user.
struct FakeInstanceRegistry {
  std::map<std::string, std::function<void()>> holders;  // site key -> its show request
  std::vector<std::string> signals;                      // every key a later start signalled
};

struct FakeSingleInstance final : SingleInstance {
  std::shared_ptr<FakeInstanceRegistry> registry = std::make_shared<FakeInstanceRegistry>();
  std::vector<std::string> claims;  // every key asked for
  // A later start's request reaches the holder at once, as its event loop would deliver it.
  std::unique_ptr<InstanceClaim> ClaimOrSignal(std::string_view site_key,
                                               std::function<void()> show_requested) override;
};

// Everything at once, wired as a Services record.
struct FakeServices {
  FakeProcess process;
  FakeHttp http;
  FakeClock clock;
  FakeDisk disk;
  FakeShell shell;
  FakeMixer mixer;
  FakeSingleInstance instance;
  Services services{process, http, clock, disk, shell, mixer, instance, Settings{"lookup.test", "0123456789", ""}};
};

}  // namespace gamebox::platform::memory
