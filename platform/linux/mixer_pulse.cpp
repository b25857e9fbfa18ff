// The master mute through the sound server: the binding is a connection to the
// default server and the name of its default output; muting switches that output's
// mute and never touches its volume. The server's client library is loaded when the
// first game window asks for the binding, not with the program: the lobby never
// needs it, and a machine without it plays with the sound always on.
#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop-api.h>
#include <pulse/rtclock.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/diagnostics.h"
#include "platform/linux/linux_services.h"
#include "platform/linux/shared_library.h"
#include "platform/mixer.h"

namespace gamebox::platform::linux_ {
namespace {

// A server that accepts the connection but does not answer must not hold the
// game window's creation for long; nor may a mute request.
constexpr pa_usec_t kConnectBound = 3 * PA_USEC_PER_SEC;
constexpr pa_usec_t kRequestBound = 2 * PA_USEC_PER_SEC;

constexpr char kPulseLibrary[] = "libpulse.so.0";

// The library's functions this file calls.
struct PulseApi {
  decltype(&::pa_threaded_mainloop_new) threaded_mainloop_new = nullptr;
  decltype(&::pa_threaded_mainloop_lock) threaded_mainloop_lock = nullptr;
  decltype(&::pa_threaded_mainloop_unlock) threaded_mainloop_unlock = nullptr;
  decltype(&::pa_threaded_mainloop_stop) threaded_mainloop_stop = nullptr;
  decltype(&::pa_threaded_mainloop_free) threaded_mainloop_free = nullptr;
  decltype(&::pa_threaded_mainloop_get_api) threaded_mainloop_get_api = nullptr;
  decltype(&::pa_threaded_mainloop_start) threaded_mainloop_start = nullptr;
  decltype(&::pa_threaded_mainloop_wait) threaded_mainloop_wait = nullptr;
  decltype(&::pa_threaded_mainloop_signal) threaded_mainloop_signal = nullptr;
  decltype(&::pa_context_new) context_new = nullptr;
  decltype(&::pa_context_set_state_callback) context_set_state_callback = nullptr;
  decltype(&::pa_context_disconnect) context_disconnect = nullptr;
  decltype(&::pa_context_unref) context_unref = nullptr;
  decltype(&::pa_context_connect) context_connect = nullptr;
  decltype(&::pa_context_get_state) context_get_state = nullptr;
  decltype(&::pa_context_get_server_info) context_get_server_info = nullptr;
  decltype(&::pa_context_get_sink_info_by_name) context_get_sink_info_by_name = nullptr;
  decltype(&::pa_context_set_sink_mute_by_name) context_set_sink_mute_by_name = nullptr;
  decltype(&::pa_context_rttime_new) context_rttime_new = nullptr;
  decltype(&::pa_operation_get_state) operation_get_state = nullptr;
  decltype(&::pa_operation_cancel) operation_cancel = nullptr;
  decltype(&::pa_operation_unref) operation_unref = nullptr;
  decltype(&::pa_rtclock_now) rtclock_now = nullptr;
};

PulseApi& Pulse() {
  static PulseApi api;
  return api;
}

// Loads the library and its functions once; false, with one diagnostic line, when it
// or one of them is missing. The library stays loaded for the rest of the run.
bool LoadPulse() {
  static std::once_flag once;
  static bool loaded = false;
  std::call_once(once, [] {
    SharedLibrary library = SharedLibrary::Open(kPulseLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library.loaded()) {
      Diagnose("the sound server's library ", kPulseLibrary, " could not be loaded (", library.error(),
               "); no mute binding");
      return;
    }
    PulseApi api;
    const char* lacking = nullptr;
    auto find = [&](const char* name, auto*& function) {
      if (!library.Find(name, function) && lacking == nullptr) lacking = name;
    };
    find("pa_threaded_mainloop_new", api.threaded_mainloop_new);
    find("pa_threaded_mainloop_lock", api.threaded_mainloop_lock);
    find("pa_threaded_mainloop_unlock", api.threaded_mainloop_unlock);
    find("pa_threaded_mainloop_stop", api.threaded_mainloop_stop);
    find("pa_threaded_mainloop_free", api.threaded_mainloop_free);
    find("pa_threaded_mainloop_get_api", api.threaded_mainloop_get_api);
    find("pa_threaded_mainloop_start", api.threaded_mainloop_start);
    find("pa_threaded_mainloop_wait", api.threaded_mainloop_wait);
    find("pa_threaded_mainloop_signal", api.threaded_mainloop_signal);
    find("pa_context_new", api.context_new);
    find("pa_context_set_state_callback", api.context_set_state_callback);
    find("pa_context_disconnect", api.context_disconnect);
    find("pa_context_unref", api.context_unref);
    find("pa_context_connect", api.context_connect);
    find("pa_context_get_state", api.context_get_state);
    find("pa_context_get_server_info", api.context_get_server_info);
    find("pa_context_get_sink_info_by_name", api.context_get_sink_info_by_name);
    find("pa_context_set_sink_mute_by_name", api.context_set_sink_mute_by_name);
    find("pa_context_rttime_new", api.context_rttime_new);
    find("pa_operation_get_state", api.operation_get_state);
    find("pa_operation_cancel", api.operation_cancel);
    find("pa_operation_unref", api.operation_unref);
    find("pa_rtclock_now", api.rtclock_now);
    if (lacking != nullptr) {
      Diagnose("the sound server's library ", kPulseLibrary, " lacks ", lacking, "; no mute binding");
      return;
    }
    library.KeepForTheRun();
    Pulse() = api;
    loaded = true;
  });
  return loaded;
}

// One connection with its own thread. Every member is used with the loop locked.
class Connection {
 public:
  ~Connection() {
    if (loop_ == nullptr) return;
    Pulse().threaded_mainloop_lock(loop_);
    if (context_ != nullptr) {
      Pulse().context_set_state_callback(context_, nullptr, nullptr);
      Pulse().context_disconnect(context_);
      Pulse().context_unref(context_);
    }
    Pulse().threaded_mainloop_unlock(loop_);
    Pulse().threaded_mainloop_stop(loop_);
    Pulse().threaded_mainloop_free(loop_);
  }

  // Connects to the default server (PULSE_SERVER and the client configuration
  // name it); never starts a server.
  bool Open() {
    loop_ = Pulse().threaded_mainloop_new();
    if (loop_ == nullptr) return false;
    context_ = Pulse().context_new(Pulse().threaded_mainloop_get_api(loop_), "gamebox");
    if (context_ == nullptr) return false;
    Pulse().context_set_state_callback(context_, &Connection::OnStateChanged, this);
    if (Pulse().context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
    if (Pulse().threaded_mainloop_start(loop_) < 0) return false;
    Lock lock(loop_);
    WaitUntil(kConnectBound, [this] {
      return !PA_CONTEXT_IS_GOOD(Pulse().context_get_state(context_)) ||
             Pulse().context_get_state(context_) == PA_CONTEXT_READY;
    });
    return Pulse().context_get_state(context_) == PA_CONTEXT_READY;
  }

  // The name of the default output, checked to exist; empty when there is none.
  std::string DefaultSinkName() {
    Lock lock(loop_);
    Reply reply{this};
    if (!Await(Pulse().context_get_server_info(context_, &Connection::OnServerInfo, &reply), reply)) return {};
    if (reply.name.empty()) return {};
    Reply sink{this};
    if (!Await(Pulse().context_get_sink_info_by_name(context_, reply.name.c_str(), &Connection::OnSinkInfo, &sink),
               sink)) {
      return {};
    }
    return sink.name;
  }

  // The output's own mute switch; nothing when the server does not answer.
  std::optional<bool> SinkMuted(const std::string& sink) {
    Lock lock(loop_);
    if (Pulse().context_get_state(context_) != PA_CONTEXT_READY) return std::nullopt;
    Reply reply{this};
    if (!Await(Pulse().context_get_sink_info_by_name(context_, sink.c_str(), &Connection::OnSinkInfo, &reply), reply)) {
      return std::nullopt;
    }
    return reply.muted;
  }

  void SetSinkMute(const std::string& sink, bool on) {
    Lock lock(loop_);
    if (Pulse().context_get_state(context_) != PA_CONTEXT_READY) return;
    Reply reply{this};
    Await(Pulse().context_set_sink_mute_by_name(context_, sink.c_str(), on ? 1 : 0, &Connection::OnSuccess, &reply),
          reply);
  }

 private:
  class Lock {
   public:
    explicit Lock(pa_threaded_mainloop* loop) : loop_(loop) { Pulse().threaded_mainloop_lock(loop_); }
    ~Lock() { Pulse().threaded_mainloop_unlock(loop_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    pa_threaded_mainloop* loop_;
  };

  // What one request's callback hands back to the waiting caller.
  struct Reply {
    explicit Reply(Connection* owner) : connection(owner) {}
    Connection* connection;
    bool done = false;
    std::string name;
    std::optional<bool> muted;
  };

  struct Deadline {
    explicit Deadline(Connection* owner) : connection(owner) {}
    Connection* connection;
    bool passed = false;
  };

  // Waits, with the loop locked, until `ready` holds or `bound` has passed; the
  // loop thread wakes the caller on every callback and on the deadline.
  template <typename Ready>
  bool WaitUntil(pa_usec_t bound, Ready ready) {
    if (ready()) return true;
    Deadline deadline{this};
    pa_time_event* timer =
        Pulse().context_rttime_new(context_, Pulse().rtclock_now() + bound, &Connection::OnDeadline, &deadline);
    if (timer == nullptr) return false;
    while (!ready() && !deadline.passed) Pulse().threaded_mainloop_wait(loop_);
    Pulse().threaded_mainloop_get_api(loop_)->time_free(timer);
    return ready();
  }

  bool Await(pa_operation* operation, Reply& reply) {
    if (operation == nullptr) return false;
    const bool done = WaitUntil(kRequestBound, [&] {
      return reply.done || Pulse().operation_get_state(operation) != PA_OPERATION_RUNNING ||
             !PA_CONTEXT_IS_GOOD(Pulse().context_get_state(context_));
    });
    // A request that ran out of time is dropped, so no late callback reaches `reply`.
    if (Pulse().operation_get_state(operation) == PA_OPERATION_RUNNING) Pulse().operation_cancel(operation);
    Pulse().operation_unref(operation);
    return done && reply.done;
  }

  void Wake() { Pulse().threaded_mainloop_signal(loop_, 0); }

  static void OnStateChanged(pa_context*, void* self) { static_cast<Connection*>(self)->Wake(); }

  static void OnDeadline(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
    auto* deadline = static_cast<Deadline*>(data);
    deadline->passed = true;
    deadline->connection->Wake();
  }

  static void OnServerInfo(pa_context*, const pa_server_info* info, void* data) {
    auto* reply = static_cast<Reply*>(data);
    if (info != nullptr && info->default_sink_name != nullptr) reply->name = info->default_sink_name;
    reply->done = true;
    reply->connection->Wake();
  }

  static void OnSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* data) {
    auto* reply = static_cast<Reply*>(data);
    if (eol == 0 && info != nullptr && info->name != nullptr) {
      reply->name = info->name;
      reply->muted = info->mute != 0;
      return;
    }
    reply->done = true;
    reply->connection->Wake();
  }

  static void OnSuccess(pa_context*, int, void* data) {
    auto* reply = static_cast<Reply*>(data);
    reply->done = true;
    reply->connection->Wake();
  }

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
};

class PulseMuteBinding final : public MuteBinding {
 public:
  PulseMuteBinding(std::unique_ptr<Connection> connection, std::string sink)
      : connection_(std::move(connection)), sink_(std::move(sink)) {}

  void SetMute(bool on) override { connection_->SetSinkMute(sink_, on); }
  std::optional<bool> IsMuted() override { return connection_->SinkMuted(sink_); }

 private:
  std::unique_ptr<Connection> connection_;
  std::string sink_;
};

class PulseMixer final : public Mixer {
 public:
  std::unique_ptr<MuteBinding> BindMasterMute() override {
    if (!LoadPulse()) return nullptr;
    auto connection = std::make_unique<Connection>();
    if (!connection->Open()) return nullptr;
    std::string sink = connection->DefaultSinkName();
    if (sink.empty()) return nullptr;
    return std::make_unique<PulseMuteBinding>(std::move(connection), std::move(sink));
  }
};

}  // namespace

std::unique_ptr<Mixer> CreateMixer() { return std::make_unique<PulseMixer>(); }

}  // namespace gamebox::platform::linux_
