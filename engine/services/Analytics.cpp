/*
 * Appends named events to a file as JSON lines, and lets scene objects fire them. TriggerEvent
 * copies the component's parameters into a Params list and passes it to LogEvent, which logs the
 * name before it looks for a path, so the log line appears even when nothing is written. The path
 * is worked out again for each event, so an override takes effect from the next one.
 */
#include "engine/services/Analytics.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/services/ServiceSettings.h"

namespace eng::services::Analytics {

namespace {
// No value means no override; an override that holds an empty path still counts as one.
std::optional<std::string>& Override() {
  static std::optional<std::string> path;
  return path;
}
}  // namespace

void SetPath(std::string path) { Override() = std::move(path); }
void ClearPathOverride() { Override().reset(); }

std::string Path() {
  if (Override()) return *Override();
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("TRUCK_ANALYTICS_FILE"); env && *env) return env;
  return PathNextToPrefs("analytics.jsonl");
}

bool LogEvent(const std::string& name, const Params& params) {
  Debug::Log("analytics ", name);
  const std::string path = Path();
  if (path.empty()) return false;

  nlohmann::json p = nlohmann::json::object();
  // A name given twice keeps its last value.
  for (const auto& [k, v] : params) p[k] = v;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  nlohmann::json line = {{"event", name},
                         {"params", std::move(p)},
                         {"time", std::chrono::duration_cast<std::chrono::seconds>(now).count()}};
  std::ofstream out(path, std::ios::app);
  if (out) out << line.dump() << '\n';
  // A failed open skips the write and lands here too.
  if (!out) {
    static std::set<std::string> reported;
    if (reported.insert(path).second) Debug::LogWarning("analytics: cannot write ", path);
    return false;
  }
  return true;
}

}  // namespace eng::services::Analytics

namespace eng {

ENG_REGISTER(AnalyticsParameter) {
  r.field("name", &AnalyticsParameter::name).field("value", &AnalyticsParameter::value);
}

ENG_REGISTER(AnalyticsEventTracker) {
  r.field("eventName", &AnalyticsEventTracker::eventName)
      .field("parameters", &AnalyticsEventTracker::parameters)
      .op("TriggerEvent", &AnalyticsEventTracker::TriggerEvent);
}

void AnalyticsEventTracker::TriggerEvent() {
  if (eventName.empty()) {
    Debug::LogWarning("analytics: the tracker on \"", name(), "\" has no event name");
    return;
  }
  services::Analytics::Params p;
  p.reserve(parameters.size());
  for (const auto& a : parameters) p.emplace_back(a.name, a.value);
  services::Analytics::LogEvent(eventName, p);
}

}  // namespace eng
