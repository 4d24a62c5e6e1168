#pragma once
// The engine as it is heard: loops of a diesel recorded (generated) at a few revolutions, each
// with an on-load and an off-load take, cross-faded by the revolutions and the gas, plus a turbo
// whistle that rises with revolutions under load and exhaust pops when the gas is let off high in
// the revolutions. Reads the truck's controller (on the root) every frame; the controller's own
// engine sources are silenced in the truck's data so that this is what plays.
//
// Each loop plays at pitch rpm / bandRPM[i]. Neighbouring bands cross-fade with equal power (the
// squares of their weights sum to 1) over the rpm between them; below the first band and above
// the last one that band alone plays, pitched further. Load follows the gas within about 0.2 s:
// on-load takes play at (0.35 + 0.65 load), off-load ones at (1 - load) x 0.8.
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/GameObject.h"

namespace eng {
class AudioSource;
}
class TRK_CarControllerV3;

class EngineSoundBank : public eng::Component {
 public:
  std::vector<std::shared_ptr<eng::AudioClip>> loopsOn, loopsOff;  // one of each per band
  std::vector<float> bandRPM;                                      // the rpm each band was made at, rising
  std::shared_ptr<eng::AudioClip> turboClip;
  std::vector<std::shared_ptr<eng::AudioClip>> popClips;
  float volume = 0.9f;
  float minDistance = 5.f, maxDistance = 60.f;  // metres
  float popRPM = 1600.f;                       // lift-off above this pops the exhaust

  // Read-only state, for the runner and tests.
  float load = 0.f;   // 0..1, the gas as the engine feels it
  float fade = 0.f;   // 1 while the engine runs, falling to 0 after it stops
  int pops = 0;       // exhaust pops so far

  void Start() override;
  void Update() override;

  struct Mix {
    std::vector<float> on, off, pitch;  // per band
  };
  // The volumes (before `volume` and `fade`) and pitches of every band at rpm and load.
  static void MixAt(float rpm, float load, const std::vector<float>& bandRPM, Mix& out);

 private:
  eng::Ref<TRK_CarControllerV3> car_;
  std::vector<eng::Ref<eng::AudioSource>> on_, off_;
  eng::Ref<eng::AudioSource> turbo_, pop_;
  Mix mix_;
  float gasPeak_ = 0.f, popWait_ = 0.f;
};
