#pragma once
// The camera rig, on "Canvas". A pivot "CamObj" glides after one of several anchors; its first
// child "CamRotator" carries the player's drag turn about the vertical axis; the main camera's
// SmoothFollow trails "CamFollower". Modes (ActiveSelector):
//   0 chase view  (anchor "CamSolPos", follow 2.35 m / 1.38 m, occlusion shift on)
//   1 close view  (anchor "CamHeadPos", follow 1.5 m / 0.5 m)
//   2 search view (anchor "CamSearchPos", follow 1.5 m / 0.5 m; lastState kept, so
//                  ActiveSelector(lastState) returns to the mode used before the search)
//   3 head view   (no anchor; the camera rides CamRotator on the driver's head anchor)
#include "engine/core/GameObject.h"
#include "engine/math/Vec3.h"

class SmoothFollow;
class CamCover;

class Camer : public eng::Component {
 public:
  eng::Ref<eng::Transform> HeadSearch;  // "CamSearchPos"
  eng::Ref<eng::Transform> CamSol;      // "CamSolPos"
  eng::Ref<eng::Transform> CamTop;      // "CamHeadPos", moved onto HeadSearch's pose at start
  eng::Ref<eng::Transform> CamObj;      // "CamObj", the pivot
  eng::Ref<eng::Transform> Target;      // the anchor the pivot glides after; none in the head view
  eng::Ref<eng::Transform> DriverHead;  // "DriverHeadCamera", when a "Driver" exists
  eng::Ref<eng::Transform> CamRotator;  // first child of CamObj
  int lastState = 0;                    // last mode other than the search view: 0, 1 or 3
  eng::Vec3 startPos;                   // pointer, screen pixels, at the previous drag frame
  bool Clicked = false;                 // a drag is in progress
  float Counter = 0.f;                  // seconds before the drag turn springs back
  eng::Ref<eng::GameObject> headyedek;  // spare head anchor, made at start
  eng::Ref<SmoothFollow> smooth;        // the main camera's follow component
  float startdist = 2.35f;              // metres, chase-view follow distance
  float startheight = 1.38f;            // metres, chase-view follow height

  void Start() override;
  void Update() override;

  void ActiveSelector(int x);
  void CamChanger();
  void StartCounting();
  void StopCount();

 private:
  SmoothFollow* Follow();
  CamCover* Cover();
};

namespace game::camera {
// The pointer the drag turn follows: the first touch, else the mouse (screen pixels).
eng::Vec3 PointerPosition();
}  // namespace game::camera
