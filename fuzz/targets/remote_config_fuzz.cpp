// The remote-configuration answer parser: any bytes as the body of the flags document. A refused
// body says why and hands over nothing; an accepted one holds no empty key, and every reading of
// its values is defined.
#include <map>
#include <string>

#include "engine/services/DesktopRemoteConfig.h"
#include "fuzz/targets/FuzzSupport.h"

using eng::services::ConfigValue;
using eng::services::DesktopRemoteConfig;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  std::map<std::string, std::string> values;
  std::string reason;
  if (!DesktopRemoteConfig::ParseDocument(body, values, reason)) {
    if (reason.empty() || !values.empty()) __builtin_trap();  // refused: a reason, nothing taken
    return 0;
  }
  for (const auto& [key, text] : values) {
    if (key.empty()) __builtin_trap();
    // The readings of every value must be total.
    ConfigValue v(text, eng::services::ValueSource::Remote);
    (void)v.BooleanValue();
    (void)v.LongValue();
    (void)v.DoubleValue();
  }
  return 0;
}
