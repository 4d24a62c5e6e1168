#pragma once
// The driving tutorial. At start the winch controls and the drive selector are locked and a hand
// pointer slides along the gear lever until the player puts it in drive (slider value exactly 3);
// then the pointer goes and the gas button pulses. At the tutorial's volume the drive selector
// unlocks with its explanation and a pointer of its own; the drive selector ends that step itself
// (it hides "tutotorqanlat" when the player picks a drive). The two steps do not wait for each
// other. The winch controls stay locked: the winch tutorial opens them.
#include "engine/core/GameObject.h"
#include "engine/ui/Selectable.h"

namespace eng {
class AnalyticsEventTracker;
}

class tutroail_1 : public eng::Component {
 public:
  eng::Ref<eng::Slider> Gear;      // gear lever: 3 is drive
  eng::Ref<eng::Slider> wrench;    // winch power
  eng::Ref<eng::Slider> ceker;     // drive selection
  eng::Ref<eng::Button> wrenchb;   // winch button
  eng::Ref<eng::GameObject> Handlegear;  // gear pointer template
  eng::Ref<eng::GameObject> HandleTorq;  // drive-selection pointer template
  eng::Ref<eng::Transform> GearStartPos, GearEndPos;
  eng::Ref<eng::Transform> torqtutostart, torqtutotarget;
  eng::Ref<eng::GameObject> gho;         // the live gear pointer
  eng::Ref<eng::GameObject> torqanlat;   // explanation of the drive selection
  bool once = false;
  eng::Ref<eng::AnalyticsEventTracker> myevent;  // fired when the tutorial starts

  void Start() override;
  void Update() override;
  void OnTriggerEnter(eng::Collider* other) override;
};
