#pragma once
// Fetches the remote flags once per start and activates them; readers of the flags ask the remote
// configuration client when they need one. Its name has a dotless ı, as the scenes spell it.
#include <string>

#include "engine/core/GameObject.h"
#include "engine/services/Task.h"

class InıtializeAds : public eng::Component {
 public:
  eng::Ref<eng::GameObject> adNativePanel;  // a native-ad panel, hidden at start
  eng::Ref<eng::GameObject> stages;         // only its own active state is logged

  void Start() override;
  void FetchDataAsync();
  void FetchComplete(eng::services::Task<bool> task);
  void DebugLog(std::string text);
};
