#pragma once
// On the boot scene's ad object: once the ad set-up has started (same frame), hands over to the
// main menu, build index 1. The ad object survives the load; this component goes along and does
// nothing more.
#include "engine/core/GameObject.h"

class BootHandOver : public eng::Component {
 public:
  int menuBuildIndex = 1;
  void Start() override;
};
