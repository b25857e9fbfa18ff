// The master mute against a private sound server with one silent output.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/linux/linux_services.h"

namespace gamebox::platform::linux_ {
namespace {

namespace fs = std::filesystem;

const std::string kFixtures = std::string(GAMEBOX_SOURCE_DIR) + "/tests/fixtures";

// Runs a command and returns what it printed, without the last line end.
std::optional<std::string> Output(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  std::array<char, 256> buffer{};
  while (const size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), got);
  if (::pclose(pipe) != 0) return std::nullopt;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

class ScopedPulseServer {
 public:
  explicit ScopedPulseServer(const std::string& value) {
    if (const char* old = std::getenv("PULSE_SERVER")) old_ = old;
    ::setenv("PULSE_SERVER", value.c_str(), 1);
  }
  ~ScopedPulseServer() { old_ ? ::setenv("PULSE_SERVER", old_->c_str(), 1) : ::unsetenv("PULSE_SERVER"); }
  ScopedPulseServer(const ScopedPulseServer&) = delete;
  ScopedPulseServer& operator=(const ScopedPulseServer&) = delete;

 private:
  std::optional<std::string> old_;
};

class PulseMixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/gamebox-mixer.XXXXXX";
    root_ = ::mkdtemp(pattern);
  }
  void TearDown() override {
    if (started_) Output("'" + kFixtures + "/start-sound-server' stop '" + (root_ / "server").string() + "'");
    fs::remove_all(root_);
  }

  // Starts the private server; empty when pulseaudio cannot run here at all.
  std::string StartServer() {
    const auto server = Output("'" + kFixtures + "/start-sound-server' '" + (root_ / "server").string() + "'");
    started_ = true;
    return server.value_or("");
  }

  static std::string Pactl(const std::string& server, const std::string& arguments) {
    return Output("PULSE_SERVER='" + server + "' pactl " + arguments).value_or("pactl failed");
  }

  fs::path root_;
  bool started_ = false;
  std::unique_ptr<Mixer> mixer_ = CreateMixer();
};

TEST_F(PulseMixerTest, MuteSwitchesTheDefaultOutputAndLeavesItsVolume) {
  const std::string server = StartServer();
  if (server.empty()) GTEST_SKIP() << "pulseaudio cannot start on this machine";
  // Start from a volume that is not the server's default, so a reset would show.
  ASSERT_EQ(Pactl(server, "set-sink-volume gamebox_null 40%"), "");
  const std::string volume = Pactl(server, "get-sink-volume gamebox_null");
  ScopedPulseServer use(server);

  std::unique_ptr<MuteBinding> binding = mixer_->BindMasterMute();
  ASSERT_NE(binding, nullptr);
  for (const bool on : {true, false, true, true, false}) {
    SCOPED_TRACE(on);
    binding->SetMute(on);
    // The request has completed when SetMute returns.
    EXPECT_EQ(Pactl(server, "get-sink-mute gamebox_null"), on ? "Mute: yes" : "Mute: no");
    EXPECT_EQ(Pactl(server, "get-sink-volume gamebox_null"), volume);
    EXPECT_EQ(binding->IsMuted(), on);
  }
  // A mute switched by someone else is what the binding reads.
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on);
    ASSERT_EQ(Pactl(server, std::string("set-sink-mute gamebox_null ") + (on ? "1" : "0")), "");
    EXPECT_EQ(binding->IsMuted(), on);
  }

  // Releasing the binding closes its connection and leaves the mute as it was.
  const std::string our_client = "application.name = \"gamebox\"";
  EXPECT_NE(Pactl(server, "list clients").find(our_client), std::string::npos);
  binding->SetMute(true);
  binding.reset();
  EXPECT_EQ(Pactl(server, "get-sink-mute gamebox_null"), "Mute: yes");
  EXPECT_EQ(Pactl(server, "list clients").find(our_client), std::string::npos);
}

TEST_F(PulseMixerTest, NoOutputToBindWithoutAServer) {
  // A socket that accepts the connection and never answers, like a hung server.
  const fs::path silent = root_ / "silent";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  silent.string().copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);

  for (const fs::path& socket : {root_ / "no-such-socket", silent}) {
    SCOPED_TRACE(socket);
    ScopedPulseServer use("unix:" + socket.string());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(mixer_->BindMasterMute(), nullptr);
    // The bound is a few seconds; this only tells a bounded wait from a hang.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  }
  ::close(listener);
}

}  // namespace
}  // namespace gamebox::platform::linux_
