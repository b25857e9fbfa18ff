// One program per site and user: a lock file held with flock and a Unix-domain socket
// beside it, in the user's runtime folder. The kernel drops the lock when the holder
// ends, however it ends, so a socket left by a crashed run is simply replaced.
#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "platform/diagnostics.h"
#include "platform/linux/linux_services.h"

namespace gamebox::platform::linux_ {

namespace {

// How long a later start waits for the holder's socket to answer: the holder takes the
// lock a moment before it listens.
constexpr int kConnectAttempts = 40;
constexpr int kConnectRetryMicroseconds = 50 * 1000;

// A claim that holds nothing: the program runs as it would without the rule.
struct NoClaim final : InstanceClaim {};

bool SocketAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

class LinuxClaim final : public InstanceClaim {
 public:
  LinuxClaim(int lock_fd, int listen_fd, std::string socket_path, std::function<void()> show_requested)
      : lock_fd_(lock_fd),
        listen_fd_(listen_fd),
        socket_path_(std::move(socket_path)),
        show_requested_(std::move(show_requested)) {
    // On the default main context, which the toolkit's loop runs: requests arrive on
    // the user-interface thread.
    watch_ = g_unix_fd_add(listen_fd_, G_IO_IN, &LinuxClaim::OnIncoming, this);
  }
  LinuxClaim(const LinuxClaim&) = delete;
  LinuxClaim& operator=(const LinuxClaim&) = delete;
  ~LinuxClaim() override {
    if (watch_ != 0) g_source_remove(watch_);
    // The socket goes before the lock, so the next holder never finds ours.
    unlink(socket_path_.c_str());
    close(listen_fd_);
    close(lock_fd_);
  }

 private:
  static gboolean OnIncoming(gint fd, GIOCondition /*condition*/, gpointer data) {
    const int peer = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) return G_SOURCE_CONTINUE;
    close(peer);  // the connection itself is the request
    auto* self = static_cast<LinuxClaim*>(data);
    if (self->show_requested_) self->show_requested_();
    return G_SOURCE_CONTINUE;
  }

  int lock_fd_;
  int listen_fd_;
  std::string socket_path_;
  std::function<void()> show_requested_;
  guint watch_ = 0;
};

// Connects to the holder's socket: the connection asks it to show itself.
bool SignalHolder(const sockaddr_un& address) {
  for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    if (connected) return true;
    usleep(kConnectRetryMicroseconds);
  }
  return false;
}

class LinuxSingleInstance final : public SingleInstance {
 public:
  explicit LinuxSingleInstance(std::string folder) : folder_(std::move(folder)) {}

  std::unique_ptr<InstanceClaim> ClaimOrSignal(std::string_view site_key,
                                               std::function<void()> show_requested) override {
    if (!MakeFolder()) {
      Diagnose("the folder ", folder_, " for the one-program-per-site lock cannot be made; running without it");
      return std::make_unique<NoClaim>();
    }
    const std::string base = folder_ + "/" + InstanceName(site_key);
    const std::string socket_path = base + ".sock";
    sockaddr_un address{};
    const int lock_fd = open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock_fd < 0 || !SocketAddress(socket_path, address)) {
      if (lock_fd >= 0) close(lock_fd);
      Diagnose("the one-program-per-site lock in ", folder_, " cannot be used; running without it");
      return std::make_unique<NoClaim>();
    }
    if (flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
      close(lock_fd);
      if (!SignalHolder(address)) Diagnose("the running program for this site did not answer; ending all the same");
      return nullptr;
    }
    // Ours now: whatever socket is there was left by an earlier run.
    unlink(socket_path.c_str());
    const int listen_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listen_fd < 0 || bind(listen_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(listen_fd, 8) != 0) {
      if (listen_fd >= 0) close(listen_fd);
      Diagnose("the one-program-per-site socket in ", folder_, " cannot be made; later starts will wait and end");
      // The lock is kept: a later start still ends rather than run a second copy.
      return std::make_unique<LockOnly>(lock_fd);
    }
    return std::make_unique<LinuxClaim>(lock_fd, listen_fd, socket_path, std::move(show_requested));
  }

 private:
  struct LockOnly final : InstanceClaim {
    explicit LockOnly(int fd) : lock_fd(fd) {}
    LockOnly(const LockOnly&) = delete;
    LockOnly& operator=(const LockOnly&) = delete;
    ~LockOnly() override { close(lock_fd); }
    int lock_fd;
  };

  // The folder, private to the user; an existing one must be a folder of the user's.
  bool MakeFolder() const {
    if (mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    return lstat(folder_.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid();
  }

  std::string folder_;
};

}  // namespace

std::unique_ptr<SingleInstance> CreateSingleInstance() {
  const std::string fallback = "/tmp/gamebox-" + std::to_string(getuid());
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    std::string folder = std::string(runtime) + "/gamebox";
    // A socket's address holds 107 bytes: a runtime folder deeper than that would leave
    // every start without the rule. Every start of the session takes the same fallback.
    if (folder.size() + 1 + InstanceName("").size() + std::strlen(".sock") < sizeof(sockaddr_un::sun_path))
      return CreateSingleInstance(std::move(folder));
    Diagnose("the runtime folder is too deep for the one-program-per-site socket; ", fallback, " is used");
  }
  return CreateSingleInstance(fallback);
}

std::unique_ptr<SingleInstance> CreateSingleInstance(std::string folder) {
  return std::make_unique<LinuxSingleInstance>(std::move(folder));
}

}  // namespace gamebox::platform::linux_
