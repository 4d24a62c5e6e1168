#pragma once
// The cab dashboard: heat bar, engine-speed bar and speed readout, plus the elements it makes at
// start next to the speed readout (heat-rate readout, "Danger" label, drive label, fan and
// temperature icons). Sits inside the truck's hierarchy.
#include <memory>
#include <string>

#include "engine/core/GameObject.h"

namespace eng {
class Image;
class Text;
class RawImage;
class Texture;
}  // namespace eng
class TRK_CarControllerV3;

// The two icons the dashboard takes from the stage controller on "Canvas" (GameEngine in
// game/flow, a folder above this one).
class DashboardIcons {
 public:
  virtual std::shared_ptr<eng::Texture> FanIcon() const = 0;
  virtual std::shared_ptr<eng::Texture> TempIcon() const = 0;

 protected:
  ~DashboardIcons() = default;
};

class RPMCanvas : public eng::Component {
 public:
  eng::Ref<TRK_CarControllerV3> myc;
  eng::Ref<eng::Image> Heat;
  eng::Ref<eng::Image> RPM;
  eng::Ref<eng::Text> speed;  // also the template of the made labels
  eng::Ref<eng::Text> headMultipler;
  eng::Ref<eng::GameObject> fano;
  eng::Ref<eng::RawImage> temper;

  void Start() override;
  void Update() override;

  // "+" readout of the heat rate: one decimal, no leading zero below 1 (".5", "1.0", "4.0").
  static std::string FormatDot0(float v);
  // Whole km/h, rounded down.
  static std::string SpeedText(float kmh);

 private:
  eng::Text* CopyLabel(eng::Vec3 localEuler, eng::Vec3 localPos);
};
