// The system's master output mute. Only the mute is ever touched, never a volume.
#pragma once

#include <memory>
#include <optional>

namespace gamebox::platform {

class MuteBinding {
 public:
  virtual ~MuteBinding() = default;  // releases the mixer
  virtual void SetMute(bool on) = 0;
  // Whether the output is muted now, whoever muted it; nothing when it cannot be read.
  virtual std::optional<bool> IsMuted() = 0;
};

class Mixer {
 public:
  virtual ~Mixer() = default;
  // Binds the master output's mute control; null when there is no device, output
  // or mute control.
  virtual std::unique_ptr<MuteBinding> BindMasterMute() = 0;
};

}  // namespace gamebox::platform
