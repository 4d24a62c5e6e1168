#include "game/story/GetLang.h"

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/res/Resources.h"
#include "game/common/Tags.h"

namespace {
constexpr const char* kLangs = "TurkishEnglishPortugueseRussianGermanFrenchItalianSpanish";
}  // namespace

ENG_REGISTER(GetLang) {
  r.field("currentLang", &GetLang::currentLang)
      .field("myObj", &GetLang::myObj)
      .field("langs", &GetLang::langs)
      .op("PickLanguage", &GetLang::PickLanguage)
      .op("LangThis", &GetLang::LangThis)
      .op("Objer", &GetLang::Objer)
      .op("Langme", &GetLang::Langme);
}

void GetLang::Start() {
  langs = kLangs;
  PickLanguage();
  // The table is read now, while the scene starts, rather than when the first label or line asks
  // in the middle of play. A table that fails here is tried again (and reported) on that request.
  const std::string& dataDir = eng::Resources::DataDir();
  if (!LMan || tableLanguage_ != currentLang || tableDataDir_ != dataDir) {
    LMan = std::make_shared<Lang>(eng::Resources::PathOf("lang"), currentLang, false);
    tableLanguage_ = currentLang;
    tableDataDir_ = dataDir;
  }
}

void GetLang::PickLanguage() {
  // The platform gives English names ("German", "Japanese", "Unknown"); the list is searched as
  // one text, which with those names accepts exactly our eight. An empty name would match any
  // text, so it counts as unknown.
  const std::string device = eng::SystemInfo::systemLanguage();
  currentLang = !device.empty() && langs.find(device) != std::string::npos ? device : "English";
  gameObject()->SendMessage("fontAlici", eng::Value(currentLang));
}

std::shared_ptr<Lang> GetLang::NewTable(const std::string& forWhat) {
  // Read once per language and data folder: a dialogue line used to read and parse the whole file
  // again. A table that failed to load is not kept, so the next request tries the file again (and
  // says so).
  // Keyed by the folder itself, so a line asked for while the table holds makes no path string.
  const std::string& dataDir = eng::Resources::DataDir();
  if (LMan && LMan->ok() && tableLanguage_ == currentLang && tableDataDir_ == dataDir) return LMan;
  auto table = std::make_shared<Lang>(eng::Resources::PathOf("lang"), currentLang, false);
  LMan = table;
  tableLanguage_ = currentLang;
  tableDataDir_ = dataDir;
  if (!table->ok()) {
    eng::Debug::LogWarning("GetLang: no language table, \"", forWhat, "\" is dropped");
    return nullptr;
  }
  return table;
}

void GetLang::LangThis(std::string s) {
  if (currentLang.empty()) {  // a line asked for in the very first frame, before Start
    langs = kLangs;
    PickLanguage();
  }
  if (auto table = NewTable(s)) gameObject()->SendMessage("Writeit", eng::Value(table->getString(s)));
}

std::string GetLang::Text(const std::string& key, const std::string& fallback) {
  if (currentLang.empty()) {
    langs = kLangs;
    PickLanguage();
  }
  auto table = NewTable(key);
  if (!table) return fallback;
  auto it = table->Strings.find(key);
  return it != table->Strings.end() && !it->second.empty() ? it->second : fallback;
}

void GetLang::Objer(eng::GameObject* s) { myObj = s; }

void GetLang::Langme(std::string s) {
  PickLanguage();
  auto table = NewTable(s);
  if (!table) return;
  std::string text = table->getString(s);
  if (eng::GameObject* label = myObj.get()) label->SendMessage("Corrected", eng::Value(std::move(text)));
}

std::string GetLang::Lookup(const std::string& key, const std::string& fallback) {
  eng::GameObject* info = eng::GameObject::Find(game::names::InfoText);
  GetLang* lang = info ? info->GetComponent<GetLang>() : nullptr;
  return lang ? lang->Text(key, fallback) : fallback;
}
