/*
 * Mutes and unmutes the speakers through the winmm mixer functions. Binding opens the first mixer
 * device, finds its speakers line and then that line's mute control; the open handle and the
 * control's number go into the returned binding, which asks the system anew at each call. If a
 * step fails, the handle is closed and the caller gets null.
 */
#include <windows.h>

#include <mmsystem.h>

#include <optional>

#include "platform/win32/undef_windows_macros.h"

#include "platform/win32/win32_services.h"

namespace gamebox::platform::win32 {
namespace {

class WinmmMute final : public MuteBinding {
 public:
  WinmmMute(HMIXER mixer, DWORD control_id) : mixer_(mixer), control_id_(control_id) {}
  ~WinmmMute() override { mixerClose(mixer_); }
  // The object owns the mixer handle, and a copy would close it a second time.
  WinmmMute(const WinmmMute&) = delete;
  WinmmMute& operator=(const WinmmMute&) = delete;

  void SetMute(bool on) override {
    MIXERCONTROLDETAILS_BOOLEAN value{};
    value.fValue = on ? 1 : 0;
    MIXERCONTROLDETAILS details = Details(value);
    mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(mixer_), &details,
                           MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE);
  }

  // An empty result means the state could not be read, which is not the same as "not muted".
  std::optional<bool> IsMuted() override {
    MIXERCONTROLDETAILS_BOOLEAN value{};
    MIXERCONTROLDETAILS details = Details(value);
    if (mixerGetControlDetails(reinterpret_cast<HMIXEROBJ>(mixer_), &details,
                               MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE) != MMSYSERR_NOERROR) {
      return std::nullopt;
    }
    return value.fValue != 0;
  }

 private:
  // One four-byte boolean for all channels.
  MIXERCONTROLDETAILS Details(MIXERCONTROLDETAILS_BOOLEAN& value) const {
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof details;
    details.dwControlID = control_id_;
    details.cChannels = 1;
    details.cbDetails = sizeof value;
    // The structure only points at the caller's value, so that value must live until the mixer
    // call that uses it has returned.
    details.paDetails = &value;
    return details;
  }

  HMIXER mixer_;
  DWORD control_id_;
};

class WinmmMixer final : public Mixer {
 public:
  std::unique_ptr<MuteBinding> BindMasterMute() override {
    HMIXER mixer = nullptr;
    if (mixerOpen(&mixer, 0, 0, 0, MIXER_OBJECTF_MIXER) != MMSYSERR_NOERROR) return nullptr;
    MIXERLINEW line{};
    line.cbStruct = sizeof line;
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
    MIXERCONTROLW control{};
    MIXERLINECONTROLSW controls{};
    controls.cbStruct = sizeof controls;
    controls.dwControlType = MIXERCONTROL_CONTROLTYPE_MUTE;
    controls.cControls = 1;
    controls.cbmxctrl = sizeof control;
    // The control query writes its answer through this pointer; the control's number is not valid
    // before that query succeeds.
    controls.pamxctrl = &control;
    if (mixerGetLineInfoW(reinterpret_cast<HMIXEROBJ>(mixer), &line,
                          MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE) != MMSYSERR_NOERROR) {
      mixerClose(mixer);
      return nullptr;
    }
    // The line's number is known only after the line query, so this must stand between the two
    // queries.
    controls.dwLineID = line.dwLineID;
    if (mixerGetLineControlsW(reinterpret_cast<HMIXEROBJ>(mixer), &controls,
                              MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE) != MMSYSERR_NOERROR) {
      mixerClose(mixer);
      return nullptr;
    }
    return std::make_unique<WinmmMute>(mixer, control.dwControlID);
  }
};

}  // namespace

std::unique_ptr<Mixer> CreateMixer() { return std::make_unique<WinmmMixer>(); }

}  // namespace gamebox::platform::win32
