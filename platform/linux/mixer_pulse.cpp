// The master mute through the sound server: the binding is a connection to the
// default server and the name of its default output; muting switches that output's
// mute and never touches its volume.
#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop-api.h>
#include <pulse/rtclock.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/linux/linux_services.h"
#include "platform/mixer.h"

namespace gamebox::platform::linux_ {
namespace {

// A server that accepts the connection but does not answer must not hold the
// game window's creation for long; nor may a mute request.
constexpr pa_usec_t kConnectBound = 3 * PA_USEC_PER_SEC;
constexpr pa_usec_t kRequestBound = 2 * PA_USEC_PER_SEC;

// One connection with its own thread. Every member is used with the loop locked.
class Connection {
 public:
  ~Connection() {
    if (loop_ == nullptr) return;
    pa_threaded_mainloop_lock(loop_);
    if (context_ != nullptr) {
      pa_context_set_state_callback(context_, nullptr, nullptr);
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
  }

  // Connects to the default server (PULSE_SERVER and the client configuration
  // name it); never starts a server.
  bool Open() {
    loop_ = pa_threaded_mainloop_new();
    if (loop_ == nullptr) return false;
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "gamebox");
    if (context_ == nullptr) return false;
    pa_context_set_state_callback(context_, &Connection::OnStateChanged, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
    if (pa_threaded_mainloop_start(loop_) < 0) return false;
    Lock lock(loop_);
    WaitUntil(kConnectBound, [this] {
      return !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)) || pa_context_get_state(context_) == PA_CONTEXT_READY;
    });
    return pa_context_get_state(context_) == PA_CONTEXT_READY;
  }

  // The name of the default output, checked to exist; empty when there is none.
  std::string DefaultSinkName() {
    Lock lock(loop_);
    Reply reply{this};
    if (!Await(pa_context_get_server_info(context_, &Connection::OnServerInfo, &reply), reply)) return {};
    if (reply.name.empty()) return {};
    Reply sink{this};
    if (!Await(pa_context_get_sink_info_by_name(context_, reply.name.c_str(), &Connection::OnSinkInfo, &sink), sink)) {
      return {};
    }
    return sink.name;
  }

  // The output's own mute switch; nothing when the server does not answer.
  std::optional<bool> SinkMuted(const std::string& sink) {
    Lock lock(loop_);
    if (pa_context_get_state(context_) != PA_CONTEXT_READY) return std::nullopt;
    Reply reply{this};
    if (!Await(pa_context_get_sink_info_by_name(context_, sink.c_str(), &Connection::OnSinkInfo, &reply), reply)) {
      return std::nullopt;
    }
    return reply.muted;
  }

  void SetSinkMute(const std::string& sink, bool on) {
    Lock lock(loop_);
    if (pa_context_get_state(context_) != PA_CONTEXT_READY) return;
    Reply reply{this};
    Await(pa_context_set_sink_mute_by_name(context_, sink.c_str(), on ? 1 : 0, &Connection::OnSuccess, &reply), reply);
  }

 private:
  class Lock {
   public:
    explicit Lock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~Lock() { pa_threaded_mainloop_unlock(loop_); }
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
        pa_context_rttime_new(context_, pa_rtclock_now() + bound, &Connection::OnDeadline, &deadline);
    if (timer == nullptr) return false;
    while (!ready() && !deadline.passed) pa_threaded_mainloop_wait(loop_);
    pa_threaded_mainloop_get_api(loop_)->time_free(timer);
    return ready();
  }

  bool Await(pa_operation* operation, Reply& reply) {
    if (operation == nullptr) return false;
    const bool done = WaitUntil(kRequestBound, [&] {
      return reply.done || pa_operation_get_state(operation) != PA_OPERATION_RUNNING ||
             !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_));
    });
    // A request that ran out of time is dropped, so no late callback reaches `reply`.
    if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) pa_operation_cancel(operation);
    pa_operation_unref(operation);
    return done && reply.done;
  }

  void Wake() { pa_threaded_mainloop_signal(loop_, 0); }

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
