#pragma once
// The scene's skid-mark manager: one strip of mark sections shared by every wheel.
#include "engine/core/GameObject.h"

namespace eng {
class SkidmarkStrip;
}

class TRK_Skidmarks : public eng::Component {
 public:
  int maxMarks = 1024;
  float markWidth = 0.35f;  // metres
  void Awake() override;
  // Lays a section; pass the returned index back as lastIndex while the mark continues.
  int AddSkidMark(eng::Vec3 pos, eng::Vec3 normal, float intensity, int lastIndex);

 private:
  eng::Ref<eng::SkidmarkStrip> strip_;
};
