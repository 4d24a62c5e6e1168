#pragma once
// The language service on "InfoText". Picks the language once at start (the device's, when the
// table knows it, else English) and again at every label request, looks keys up in the table of
// that language (read from the file once per language) and answers with a named message:
//   "LangThis" key  ->  "Writeit" text  to its own object (the dialogue panel types it)
//   "Objer" label, then "Langme" key  ->  "Corrected" text  to that label
// A table that cannot be loaded drops the request: nothing is sent.
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "game/story/Lang.h"

class GetLang : public eng::Component {
 public:
  std::shared_ptr<Lang> LMan;          // the table of the latest request
  std::string currentLang;             // e.g. "English"
  eng::Ref<eng::GameObject> myObj;     // the label that asked last
  std::string langs;                   // set at start; the names are tested as contained text

  void Start() override;
  void PickLanguage();
  void LangThis(std::string s);
  void Objer(eng::GameObject* s);
  void Langme(std::string s);
  // The text under `key` in the current language, at once (no message); `fallback` when the table
  // cannot be read or has no such key.
  std::string Text(const std::string& key, const std::string& fallback);
  // The same through the scene's "InfoText" service; `fallback` when the scene has none.
  static std::string Lookup(const std::string& key, const std::string& fallback);

 private:
  // The table of the current language, read when first asked for; null (logged) when it could
  // not be loaded.
  std::shared_ptr<Lang> NewTable(const std::string& forWhat);
  std::string tableLanguage_;  // the language LMan was read for
  std::string tableDataDir_;   // and the data folder it was read from
};
