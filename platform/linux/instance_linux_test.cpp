/*
 * Exercises the one-program-per-site claim with real lock files and sockets, mostly in a temporary
 * folder made afresh for each test. A claim made in the same process counts as a second start,
 * because flock belongs to the open file and not to the process. The holder's callback runs only
 * while the test iterates the default main context, so a later claim returns nullptr first and the
 * counter moves afterwards, inside AwaitCount.
 */
#include <glib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/instance.h"
#include "platform/linux/linux_services.h"

namespace gamebox::platform::linux_ {
namespace {

namespace fs = std::filesystem;

class LinuxSingleInstanceTest : public ::testing::Test {
 protected:
  LinuxSingleInstanceTest() {
    std::string pattern = (fs::temp_directory_path() / "gamebox-instance-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs the string's own writable buffer.
    base_ = mkdtemp(pattern.data());
    folder_ = base_ + "/gamebox";
    // The folder itself is not made here: the first claim makes it, so a test can put something
    // else in its place beforehand.
    instance_ = CreateSingleInstance(folder_);
  }
  ~LinuxSingleInstanceTest() override { fs::remove_all(base_); }

  std::string SocketPath(std::string_view key) const { return folder_ + "/" + InstanceName(key) + ".sock"; }
  // Runs the default main context, as the toolkit's loop does, until `count` reaches
  // `expected` or five seconds have passed.
  static bool AwaitCount(const int& count, int expected) {
    // The iteration below does not block, so the deadline is still checked when no request
    // arrives.
    const gint64 deadline = g_get_monotonic_time() + gint64{5} * G_USEC_PER_SEC;
    while (count < expected && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
    // Equality, so a callback that ran too often fails as well.
    return count == expected;
  }

  std::string base_;
  std::string folder_;
  std::unique_ptr<SingleInstance> instance_;
};

TEST_F(LinuxSingleInstanceTest, LaterClaimsSignalTheHolderUntilItLetsGo) {
  int shows = 0;
  auto held = instance_->ClaimOrSignal("abc", [&] { ++shows; });
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(fs::status(folder_).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_TRUE(fs::is_socket(SocketPath("abc")));
  EXPECT_EQ(shows, 0);

  // Another claimer in this process (its own open file) is a later start as well.
  auto later = CreateSingleInstance(folder_)->ClaimOrSignal("abc", [] { ADD_FAILURE() << "a later start is shown"; });
  EXPECT_EQ(later, nullptr);
  // The connection has waited in the socket's backlog since the claim above returned; this loop
  // accepts it.
  EXPECT_TRUE(AwaitCount(shows, 1));
  EXPECT_EQ(instance_->ClaimOrSignal("abc", nullptr), nullptr);
  EXPECT_TRUE(AwaitCount(shows, 2));

  // Destroying the claim removes the socket and closes the lock's descriptor, which frees the lock
  // for the next claim.
  held.reset();
  EXPECT_FALSE(fs::exists(SocketPath("abc"))) << "the socket goes with the claim";
  auto next = instance_->ClaimOrSignal("abc", nullptr);
  EXPECT_NE(next, nullptr);
}

TEST_F(LinuxSingleInstanceTest, ALaterStartInAnotherProcessEndsAndShowsTheHolder) {
  int shows = 0;
  auto held = instance_->ClaimOrSignal("abc", [&] { ++shows; });
  ASSERT_NE(held, nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child inherits the parent's descriptor but opens the lock file anew, so its flock
    // conflicts with the parent's.
    const bool claimed = CreateSingleInstance(folder_)->ClaimOrSignal("abc", nullptr) != nullptr;
    // _exit runs no destructors: the child's copy of `held` would otherwise unlink the parent's
    // socket.
    _exit(claimed ? 1 : 0);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child took the claim";
  EXPECT_TRUE(AwaitCount(shows, 1));
}

TEST_F(LinuxSingleInstanceTest, EachSiteKeyHasItsOwnClaim) {
  // A slash, a newline, dots, non-ASCII bytes and a NUL: the key must still give a usable file
  // name.
  const std::string odd_key = std::string("a/b\n..\xb0\xa1 ") + std::string(1, '\0') + "z";
  int shows = 0;
  auto abc = instance_->ClaimOrSignal("abc", [&] { ++shows; });
  auto xyz = instance_->ClaimOrSignal("xyz", [&] { ++shows; });
  auto odd = instance_->ClaimOrSignal(odd_key, [&] { ++shows; });
  EXPECT_NE(abc, nullptr);
  EXPECT_NE(xyz, nullptr);
  EXPECT_NE(odd, nullptr);
  EXPECT_TRUE(fs::is_socket(SocketPath(odd_key)));
  EXPECT_EQ(instance_->ClaimOrSignal(odd_key, nullptr), nullptr);
  // The three holders share one counter, and only the repeated claim on the odd key may raise it.
  EXPECT_TRUE(AwaitCount(shows, 1));
}

TEST_F(LinuxSingleInstanceTest, ASocketLeftByACrashedRunIsTakenOver) {
  // The stale socket has to exist before the first claim, so the folder is made by hand.
  fs::create_directories(folder_);
  fs::permissions(folder_, fs::perms::owner_all);
  // Bound and closed without unlinking: what a killed holder leaves behind.
  const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = SocketPath("abc");
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  close(stale);
  ASSERT_TRUE(fs::is_socket(path));

  int shows = 0;
  auto held = instance_->ClaimOrSignal("abc", [&] { ++shows; });
  ASSERT_NE(held, nullptr);
  // This connects only if the holder has bound a new socket: nothing listens on the stale one.
  EXPECT_EQ(CreateSingleInstance(folder_)->ClaimOrSignal("abc", nullptr), nullptr);
  EXPECT_TRUE(AwaitCount(shows, 1));
}

// A runtime folder too deep for a socket's address: the rule still holds, in the fallback folder.
TEST_F(LinuxSingleInstanceTest, ADeepRuntimeFolderStillHoldsTheRule) {
  // With /tmp as the temporary folder, base_ has 33 characters; a slash and 100 more make 134,
  // already past the 107 that a socket's address holds.
  const std::string deep = base_ + "/" + std::string(100, 'r');
  ASSERT_TRUE(fs::create_directories(deep));
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  // Copied, since the setenv below may invalidate the pointer getenv returned.
  const std::string saved_value = saved ? saved : "";
  setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);
  // The fallback folder is shared by all of the user's runs, so the process id keeps this key
  // apart from theirs.
  const std::string key = "deep-runtime-test-" + std::to_string(getpid());
  int shown = 0;
  {
    auto first = CreateSingleInstance()->ClaimOrSignal(key, [&shown] { ++shown; });
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(CreateSingleInstance()->ClaimOrSignal(key, nullptr), nullptr) << "a later start ends";
    EXPECT_TRUE(AwaitCount(shown, 1)) << "and the holder is asked to show";
  }
  if (saved)
    setenv("XDG_RUNTIME_DIR", saved_value.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
  // The claim's destructor removes its socket but leaves the lock file behind.
  fs::remove("/tmp/gamebox-" + std::to_string(getuid()) + "/" + InstanceName(key) + ".lock");
  EXPECT_FALSE(fs::exists(deep + "/gamebox")) << "nothing made in the deep folder";
}

TEST_F(LinuxSingleInstanceTest, AnUnusableFolderLetsEveryStartRun) {
  // A plain file where the folder belongs.
  ASSERT_TRUE(g_file_set_contents(folder_.c_str(), "x", 1, nullptr));
  // mkdir fails with EEXIST and lstat then finds no directory, so each call returns a claim that
  // holds nothing, not nullptr.
  auto first = instance_->ClaimOrSignal("abc", nullptr);
  auto second = instance_->ClaimOrSignal("abc", nullptr);
  EXPECT_NE(first, nullptr);
  EXPECT_NE(second, nullptr);
}

}  // namespace
}  // namespace gamebox::platform::linux_
