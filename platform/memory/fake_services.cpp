/*
 * In-memory fakes for the single-instance check, the master mute and the clock, which let a test
 * inspect what was asked of them. Claims sharing a registry see one another: the first for a key
 * holds it until destroyed, and a later one runs the holder's callback and gets null. A mute
 * binding works directly on the mixer's state, which must outlive it.
 */
#include "platform/memory/fake_services.h"

namespace gamebox::platform::memory {

namespace {

struct FakeBinding final : MuteBinding {
  explicit FakeBinding(FakeMuteState& s) : state(s) { ++state.binds; }
  ~FakeBinding() override { ++state.releases; }
  void SetMute(bool on) override {
    state.writes.push_back(on);
    state.muted = on;
  }
  std::optional<bool> IsMuted() override {
    ++state.reads;
    return state.muted;
  }
  FakeMuteState& state;
};

struct FakeClaim final : InstanceClaim {
  FakeClaim(std::shared_ptr<FakeInstanceRegistry> r, std::string k) : registry(std::move(r)), key(std::move(k)) {}
  ~FakeClaim() override { registry->holders.erase(key); }
  std::shared_ptr<FakeInstanceRegistry> registry;
  std::string key;
};

}  // namespace

std::unique_ptr<InstanceClaim> FakeSingleInstance::ClaimOrSignal(std::string_view site_key,
                                                                 std::function<void()> show_requested) {
  const std::string key(site_key);
  claims.push_back(key);
  if (auto holder = registry->holders.find(key); holder != registry->holders.end()) {
    registry->signals.push_back(key);
    // A copy: the holder may end while it shows itself.
    const std::function<void()> show = holder->second;
    if (show) show();
    return nullptr;
  }
  registry->holders.emplace(key, std::move(show_requested));
  return std::make_unique<FakeClaim>(registry, key);
}

std::unique_ptr<MuteBinding> FakeMixer::BindMasterMute() {
  if (!has_device) return nullptr;
  return std::make_unique<FakeBinding>(state);
}

void FakeClock::Advance(int seconds) {
  long total = ((now.hour * 60L + now.minute) * 60L + now.second) + seconds;
  long days = 0;
  // Going back is brought into range by borrowing whole days: 20 seconds before 00:00:10 is -10,
  // which becomes 86390 with days at -1, so 23:59:50 of the day before.
  while (total < 0) {
    total += 86400;
    --days;
  }
  days += total / 86400;
  total %= 86400;
  now.day += static_cast<int>(days);
  now.hour = static_cast<int>(total / 3600);
  now.minute = static_cast<int>(total / 60 % 60);
  now.second = static_cast<int>(total % 60);
}

}  // namespace gamebox::platform::memory
