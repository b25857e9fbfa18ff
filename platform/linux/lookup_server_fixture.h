// Test helpers: a temporary folder, the demo portal (tools/demo-portal/server.py) answering
// the tests' lookups on a port the system picks, and running a program.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace gamebox::platform::testing {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "gamebox-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

// One logged request: the request line, the header lines and the server's verdict.
struct LoggedRequest {
  std::string request_line;
  std::vector<std::string> headers;
  std::string problems;
};

class LookupServer {
 public:
  LookupServer() {
    const std::string script = std::string(GAMEBOX_SOURCE_DIR) + "/tools/demo-portal/server.py";
    log_ = dir_.path() / "requests.log";
    const std::filesystem::path port_file = dir_.path() / "port";
    std::vector<std::string> args{
        "python3",       script,        "--test-lookups", "--signing-key",    "TestKey123",
        "--request-log", log_.string(), "--port-file",    port_file.string(), "--exit-with-parent"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Its "PORT n" line would go into the test's output; the port file says the same.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // Waits for the port with a bound; a server that never starts leaves port 0.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (pid_ > 0 && port_ == 0 && std::chrono::steady_clock::now() < deadline) {
      if (std::filesystem::exists(port_file)) port_ = std::atoi(ReadWholeFile(port_file).c_str());
      if (port_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~LookupServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  LookupServer(const LookupServer&) = delete;
  LookupServer& operator=(const LookupServer&) = delete;

  int port() const { return port_; }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string Address(const std::string& key) const { return "http://" + host() + "/api/mysite.asp?site=" + key; }

  // Every request so far, oldest first.
  std::vector<LoggedRequest> Requests() const {
    std::vector<LoggedRequest> requests;
    std::istringstream log(ReadWholeFile(log_));
    std::string line;
    LoggedRequest current;
    while (std::getline(log, line)) {
      if (line.rfind("REQUEST ", 0) == 0) {
        current = {line.substr(8), {}, {}};
      } else if (line.rfind("HEADER ", 0) == 0) {
        current.headers.push_back(line.substr(7));
      } else if (line.rfind("PROBLEMS ", 0) == 0) {
        current.problems = line.substr(9);
      } else if (line == "END") {
        requests.push_back(current);
      }
    }
    return requests;
  }

 private:
  TempDir dir_;
  std::filesystem::path log_;
  pid_t pid_ = -1;
  int port_ = 0;
};

// Runs a program with the current environment, returns its exit status and what it
// printed on standard output; with `errors_file`, its standard error goes there.
inline int RunProgram(const std::string& path, std::string& output, const std::string& errors_file = {}) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  if (!errors_file.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
  std::string program = path;
  char* argv[] = {program.data(), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  output.clear();
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<std::size_t>(n));
  close(pipe_fds[0]);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace gamebox::platform::testing

namespace gamebox::platform::testing {

// Sets (or, with nullptr, removes) an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_.c_str(), old_.c_str(), 1);
    else
      unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_, old_;
  bool had_ = false;
};

}  // namespace gamebox::platform::testing
