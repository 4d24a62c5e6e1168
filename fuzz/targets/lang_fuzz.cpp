// The language resource reader: any bytes as the XML of "lang", read for English and for a
// language picked by the input's last byte, then every key looked up.
#include <string>

#include "fuzz/targets/FuzzSupport.h"
#include "game/story/Lang.h"

namespace {
const char* const kLanguages[] = {"English", "Turkish", "German", "Russian", "lang", "t", ""};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = (fuzz::QuietLog(), true);
  (void)once;
  const std::string xml(reinterpret_cast<const char*>(data), size);
  const char* other = kLanguages[size ? data[size - 1] % (sizeof kLanguages / sizeof *kLanguages) : 0];
  for (const char* language : {"English", other}) {
    Lang table;
    table.setLanguageWeb(xml, language);
    if (!table.ok() && !table.Strings.empty()) __builtin_trap();  // a failed load leaves no texts
    for (const auto& [key, text] : table.Strings)
      if (table.getString(key) != text) __builtin_trap();
  }
  fuzz::QuietLog();
  return 0;
}
