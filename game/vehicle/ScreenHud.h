#pragma once
// The driving screen's read-outs, in every camera mode: speed in km/h, the lever and gear ("D3"),
// an engine-speed bar, the engine heat bar with the heat rate, and the drive mode. The heat takes
// the cab dashboard's own colour (green in park, red in 6x6, white otherwise) and shows "Danger"
// while the dashboard does; the drive mode is the dashboard's drive label. The world-space
// dashboard in the cab stays as it is: this only reads it.
//
// Sits on a rect of the level's canvas; it builds its labels and bars as children when it starts
// (a dark panel of 300 x 112 canvas units, anchored where the scene puts the rect).
#include "engine/core/GameObject.h"

class TRK_CarControllerV3;
class RPMCanvas;
namespace eng {
class Image;
class Text;
}  // namespace eng

class ScreenHud : public eng::Component {
 public:
  eng::Ref<TRK_CarControllerV3> myc;  // the object tagged "Player", taken at start
  eng::Ref<RPMCanvas> dashboard;      // in the truck's hierarchy, taken at start
  // Made at start.
  eng::Ref<eng::Text> speedText, unitText, gearText, driveText, heatText, dangerText;
  eng::Ref<eng::Image> rpmFill, heatFill;

  void Start() override;
  void Update() override;

  // "P", "R", "N" or "D" and the gear ("D3"): the lever, whatever the drive mode.
  static std::string LeverAndGear(const TRK_CarControllerV3& c);
};
