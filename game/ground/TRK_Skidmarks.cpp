/*
 * Passes wheels' skid marks on to a SkidmarkStrip on the same object.
 */
#include "game/ground/TRK_Skidmarks.h"

#include "engine/render/SkidmarkStrip.h"

using namespace eng;

void TRK_Skidmarks::Awake() {
  strip_ = GetComponent<SkidmarkStrip>();
  // A strip already present keeps its own settings; maxMarks and markWidth reach only one added
  // here.
  if (!strip_) {
    SkidmarkStrip* s = gameObject()->AddComponent<SkidmarkStrip>();
    s->maxMarks = maxMarks;
    s->markWidth = markWidth;
    strip_ = s;
  }
}

int TRK_Skidmarks::AddSkidMark(Vec3 pos, Vec3 normal, float intensity, int lastIndex) {
  if (!strip_) return -1;
  // Slip can push intensity past 1: a wheel's 1.25 is laid as 1.
  return strip_->AddSkidMark(pos, normal, Mathf::Clamp01(intensity), lastIndex);
}

ENG_REGISTER(TRK_Skidmarks) {
  r.field("maxMarks", &TRK_Skidmarks::maxMarks).field("markWidth", &TRK_Skidmarks::markWidth);
}
