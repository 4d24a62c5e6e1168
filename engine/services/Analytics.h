#pragma once
// Analytics: named events with a few text parameters, written one JSON object a line:
//   {"event":"tutorial_1_start","params":{"level":"1"},"time":1718000000}
// The desktop build appends them to a file in the user data folder. Events never carry anything
// that identifies the player or the device (no installation id, no account, no address): only
// the event's name, its designer-set parameters and the wall-clock second it happened.
//
// Where the file is, first match wins:
//   Analytics::SetPath(p)          tests and tools ("" writes nothing but the log line)
//   TRUCK_ANALYTICS_FILE           environment
//   analytics.jsonl next to the preference store's file (nothing when the store is in memory)
// Every event also writes the log line "analytics <name>" so the runner can see it.
#include <string>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"

namespace eng::services::Analytics {

using Params = std::vector<std::pair<std::string, std::string>>;

void SetPath(std::string path);
void ClearPathOverride();  // back to the environment / next-to-prefs choice
std::string Path();
// Appends one event. False when there is no file to write or it cannot be written (logged once
// per path); the event is then only in the log.
bool LogEvent(const std::string& name, const Params& params = {});

}  // namespace eng::services::Analytics

namespace eng {

struct AnalyticsParameter {
  std::string name;
  std::string value;
};

// A designer-placed event: a name and parameters set in the scene, fired by game code or by a
// named message "TriggerEvent" (UI controls bind to it too). An empty name fires nothing.
class AnalyticsEventTracker : public Component {
 public:
  std::string eventName;
  std::vector<AnalyticsParameter> parameters;
  void TriggerEvent();
};

}  // namespace eng
