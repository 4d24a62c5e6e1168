#pragma once
// The gear display: "P", "R", "H" (all-wheel mode), "N", or "D" and the gear number.
#include <string>

#include "engine/core/GameObject.h"

namespace eng {
class Text;
}
class TRK_CarControllerV3;

class GearInfo : public eng::Component {
 public:
  eng::Ref<eng::Text> txt;
  eng::Ref<TRK_CarControllerV3> myc;
  void Start() override;
  void Update() override;
  static std::string Label(const TRK_CarControllerV3& c);
};
