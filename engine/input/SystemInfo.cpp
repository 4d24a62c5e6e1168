// Facts about the machine: memory, processors, the device language, the screen.
//
// Overrides for tests and for trying the game as another device would see it:
//   TRUCK_LANGUAGE            an English language name ("German") or a locale ("de_DE.UTF-8")
//   TRUCK_SYSTEM_MEMORY_MB, TRUCK_GRAPHICS_MEMORY_MB, TRUCK_PROCESSOR_COUNT   whole numbers
#include <SDL2/SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include "engine/core/Log.h"
#include "engine/input/Input.h"

namespace eng {

namespace {

// A whole number from the environment, or -1 when unset or not a whole number >= 0.
int EnvInt(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return -1;
  char* end = nullptr;
  const long n = std::strtol(v, &end, 10);
  if (*end != '\0' || n < 0 || n > 1 << 30) {
    static bool warned = false;
    if (!warned) Debug::LogWarning("system info: ignoring ", name, "=", v, " (not a whole number)");
    warned = true;
    return -1;
  }
  return static_cast<int>(n);
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

struct LanguageCode {
  const char* code;  // ISO 639-1 (and a few older codes still in use)
  const char* name;
};
// The English names the game compares against; the same set phone platforms report.
constexpr LanguageCode kLanguages[] = {
    {"af", "Afrikaans"}, {"ar", "Arabic"},     {"eu", "Basque"},     {"be", "Belarusian"},
    {"bg", "Bulgarian"}, {"ca", "Catalan"},    {"cs", "Czech"},      {"da", "Danish"},
    {"nl", "Dutch"},     {"en", "English"},    {"et", "Estonian"},   {"fo", "Faroese"},
    {"fi", "Finnish"},   {"fr", "French"},     {"de", "German"},     {"el", "Greek"},
    {"he", "Hebrew"},    {"iw", "Hebrew"},     {"hi", "Hindi"},      {"hu", "Hungarian"},
    {"is", "Icelandic"}, {"id", "Indonesian"}, {"in", "Indonesian"}, {"it", "Italian"},
    {"ja", "Japanese"},  {"ko", "Korean"},     {"lv", "Latvian"},    {"lt", "Lithuanian"},
    {"nb", "Norwegian"}, {"nn", "Norwegian"},  {"no", "Norwegian"},  {"pl", "Polish"},
    {"pt", "Portuguese"}, {"ro", "Romanian"},  {"ru", "Russian"},    {"sr", "SerboCroatian"},
    {"hr", "SerboCroatian"}, {"bs", "SerboCroatian"}, {"sk", "Slovak"}, {"sl", "Slovenian"},
    {"es", "Spanish"},   {"sv", "Swedish"},    {"th", "Thai"},       {"tr", "Turkish"},
    {"uk", "Ukrainian"}, {"vi", "Vietnamese"},
};

// "ChineseSimplified" / "ChineseTraditional" hang on the region or script, not the language.
std::string ChineseName(const std::string& rest) {
  if (rest.find("hant") != std::string::npos || rest.find("tw") != std::string::npos ||
      rest.find("hk") != std::string::npos || rest.find("mo") != std::string::npos)
    return "ChineseTraditional";
  return "ChineseSimplified";
}

// An English name given directly (override), in its proper spelling; empty when not a name.
std::string CanonicalName(std::string_view s) {
  const std::string l = Lower(s);
  for (const LanguageCode& c : kLanguages)
    if (Lower(c.name) == l) return c.name;
  for (const char* n : {"Chinese", "ChineseSimplified", "ChineseTraditional"})
    if (Lower(n) == l) return n;
  return {};
}

// Preferred locales from SDL (which reads the desktop's settings), else the usual variables.
std::string DeviceLocale() {
  if (SDL_Locale* list = SDL_GetPreferredLocales()) {
    std::string out;
    if (list[0].language) {
      out = list[0].language;
      if (list[0].country) out += std::string("_") + list[0].country;
    }
    SDL_free(list);
    if (!out.empty()) return out;
  }
  for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) {
      std::string s(v);
      return s.substr(0, s.find(':'));  // LANGUAGE is a list "de:en"
    }
  }
  return {};
}

// ---- graphics memory -------------------------------------------------------------------------
using GlGetIntegerv = void (*)(unsigned, int*);
using GlGetError = unsigned (*)();
using GlGetStringi = const unsigned char* (*)(unsigned, unsigned);

constexpr unsigned kGlExtensions = 0x1F03, kGlNumExtensions = 0x821D;
constexpr unsigned kNvxDedicatedVidmem = 0x9047;  // GL_GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX, KB
constexpr unsigned kAtiTextureFreeMemory = 0x87FC;  // GL_TEXTURE_FREE_MEMORY_ATI, 4 values, KB

// Asks the current GL context; -1 when there is none or the driver does not say.
int QueryGraphicsMemory() {
  if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_GL_GetCurrentContext()) return -1;
  auto getIntegerv = reinterpret_cast<GlGetIntegerv>(SDL_GL_GetProcAddress("glGetIntegerv"));
  auto getError = reinterpret_cast<GlGetError>(SDL_GL_GetProcAddress("glGetError"));
  auto getStringi = reinterpret_cast<GlGetStringi>(SDL_GL_GetProcAddress("glGetStringi"));
  if (!getIntegerv || !getError || !getStringi) return -1;
  while (getError() != 0) {
  }
  bool nvx = false, ati = false;
  int n = 0;
  getIntegerv(kGlNumExtensions, &n);
  for (int i = 0; i < n; ++i) {
    const char* ext = reinterpret_cast<const char*>(getStringi(kGlExtensions, unsigned(i)));
    if (!ext) continue;
    nvx |= std::string_view(ext) == "GL_NVX_gpu_memory_info";
    ati |= std::string_view(ext) == "GL_ATI_meminfo";
  }
  int kb[4] = {0, 0, 0, 0};
  if (nvx) getIntegerv(kNvxDedicatedVidmem, kb);
  else if (ati) getIntegerv(kAtiTextureFreeMemory, kb);  // free, not total: the best ATI says
  else return -1;
  if (getError() != 0 || kb[0] <= 0) return -1;
  return kb[0] / 1024;
}

struct ScreenState {
  // Until a window reports its drawable, a common desktop size keeps layout maths sane.
  int width = 1280, height = 720;
  float dpi = 0.f;
  Screen::Insets insets;
};
ScreenState& Scr() {
  static ScreenState s;
  return s;
}

}  // namespace

namespace SystemInfo {

int systemMemorySize() {
  const int over = EnvInt("TRUCK_SYSTEM_MEMORY_MB");
  return over >= 0 ? over : SDL_GetSystemRAM();
}

int processorCount() {
  const int over = EnvInt("TRUCK_PROCESSOR_COUNT");
  return over >= 0 ? over : SDL_GetCPUCount();
}

// Dedicated video memory when the driver tells (NVIDIA and AMD extensions). Otherwise the GPU
// is taken to share system memory, as integrated and software renderers do, and the figure is
// what those usually set aside: a quarter of system memory, at most 2048 MB. A driver's answer
// is kept; the estimate is not, so a context made later can still answer.
int graphicsMemorySize() {
  const int over = EnvInt("TRUCK_GRAPHICS_MEMORY_MB");
  if (over >= 0) return over;
  static int queried = -1;
  if (queried < 0) queried = QueryGraphicsMemory();
  if (queried >= 0) return queried;
  return std::min(systemMemorySize() / 4, 2048);
}

std::string LanguageNameOfLocale(std::string_view locale) {
  std::string l = Lower(locale);
  l = l.substr(0, l.find_first_of(".@"));  // "de_de.utf-8@euro" -> "de_de"
  if (l == "c" || l == "posix") return "English";
  const size_t sep = l.find_first_of("_-");
  const std::string lang = l.substr(0, sep);
  const std::string rest = sep == std::string::npos ? std::string() : l.substr(sep + 1);
  if (lang == "zh") return ChineseName(rest);
  for (const LanguageCode& c : kLanguages)
    if (lang == c.code) return c.name;
  return "Unknown";
}

std::string systemLanguage() {
  if (const char* over = std::getenv("TRUCK_LANGUAGE"); over && *over) {
    std::string name = CanonicalName(over);
    return name.empty() ? LanguageNameOfLocale(over) : name;
  }
  const std::string locale = DeviceLocale();
  return locale.empty() ? "Unknown" : LanguageNameOfLocale(locale);
}

}  // namespace SystemInfo

namespace Screen {
int width() { return Scr().width; }
int height() { return Scr().height; }
void SetSize(int w, int h) {
  if (w <= 0 || h <= 0) return;  // a minimised window reports 0; keep the last real size
  Scr().width = w;
  Scr().height = h;
}
Insets safeInsets() { return Scr().insets; }
void SetSafeInsets(Insets i) {
  Scr().insets = Insets{std::max(0, i.left), std::max(0, i.top), std::max(0, i.right), std::max(0, i.bottom)};
}
float dpi() {
  ScreenState& s = Scr();
  if (s.dpi <= 0.f && SDL_WasInit(SDL_INIT_VIDEO)) {
    float d = 0.f;
    if (SDL_GetDisplayDPI(0, &d, nullptr, nullptr) == 0 && d > 0.f) s.dpi = d;
  }
  return s.dpi > 0.f ? s.dpi : 96.f;  // the desktop convention when the display does not say
}
}  // namespace Screen

}  // namespace eng
