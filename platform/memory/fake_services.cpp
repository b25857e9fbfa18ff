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

}  // namespace

std::unique_ptr<MuteBinding> FakeMixer::BindMasterMute() {
  if (!has_device) return nullptr;
  return std::make_unique<FakeBinding>(state);
}

void FakeClock::Advance(int seconds) {
  long total = ((now.hour * 60L + now.minute) * 60L + now.second) + seconds;
  long days = 0;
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
