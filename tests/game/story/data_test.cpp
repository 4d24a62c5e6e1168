// The game's own language table and story scene: every key the game and its data use is in
// data/lang.xml for all eight languages, the table keeps its layout, and the story scene shows
// translated labels and typed dialogue.
#include "tests/game/story/StoryFixture.h"

#include <map>
#include <set>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "engine/res/SceneFile.h"
#include "engine/ui/UIControl.h"
#include "game/story/Lang.h"

namespace storytest {
namespace {

namespace fs = std::filesystem;
const char* kLanguages[] = {"Turkish", "English", "Portuguese", "Russian",
                            "German",  "French",  "Italian",    "Spanish"};

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Keys a scene or prefab file asks for: the "s" of every line trigger (also through prefab
// overrides) and the object name of every translated label.
void CollectKeys(const nlohmann::json& j, std::set<std::string>& keys) {
  if (j.is_object()) {
    if (j.contains("components") && j["components"].is_array())
      for (const auto& c : j["components"]) {
        const std::string type = c.value("type", "");
        if (type == "TranslateME" && j.contains("name")) keys.insert(j["name"].get<std::string>());
        if (type == "TextTrigger" && c.contains("s")) keys.insert(c["s"].get<std::string>());
      }
    if (j.contains("set") && j["set"].is_array())
      for (const auto& o : j["set"])
        if (o.value("component", "") == "TextTrigger" && o.value("field", "") == "s")
          keys.insert(o["value"].get<std::string>());
    for (const auto& [k, v] : j.items()) CollectKeys(v, keys);
  } else if (j.is_array()) {
    for (const auto& v : j) CollectKeys(v, keys);
  }
}

TEST(LangData, EveryLanguageOnceWithTheSameKeysAndNoEmptyText) {
  const std::string xml = ReadAll(fs::path(STORY_DATA_DIR) / "lang.xml");
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(xml.c_str()));
  std::map<std::string, int> seen;
  for (pugi::xml_node l : doc.document_element().children()) ++seen[l.name()];
  for (const char* l : kLanguages) EXPECT_EQ(seen[l], 1) << l;
  EXPECT_EQ(seen.size(), 8u);

  std::set<std::string> englishKeys;
  for (const char* l : kLanguages) {
    SCOPED_TRACE(l);
    eng::TakeLogLines();
    Lang table(xml, l, true);
    ASSERT_TRUE(table.ok());
    std::set<std::string> keys;
    for (const auto& [k, v] : table.Strings) {
      keys.insert(k);
      EXPECT_FALSE(v.empty()) << k;
      EXPECT_LE(v.size(), 180u) << k;  // fits the dialogue panel in two lines
    }
    if (englishKeys.empty()) englishKeys = keys;  // the first language sets the list
    EXPECT_EQ(keys, englishKeys);
  }
}

TEST(LangData, EveryKeyInUseIsTranslated) {
  // The keys of the scripted events, then whatever the scenes and prefabs ask for.
  std::set<std::string> used = {"t28", "t29", "t30", "t31", "t32", "t80", "t81",
                                "t82", "t83", "t84", "m29", "tutotorqanlat"};
  for (const auto& e : fs::recursive_directory_iterator(STORY_DATA_DIR)) {
    if (e.path().extension() != ".json") continue;
    auto j = nlohmann::json::parse(ReadAll(e.path()), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << e.path();
    CollectKeys(j, used);
  }
  const std::string xml = ReadAll(fs::path(STORY_DATA_DIR) / "lang.xml");
  for (const char* l : kLanguages) {
    Lang table(xml, l, true);
    for (const std::string& k : used) EXPECT_TRUE(table.Strings.count(k)) << l << " has no \"" << k << "\"";
  }
}

class StorySceneTest : public StoryTest {};

TEST_F(StorySceneTest, RussianLabelsAndTypedDialogueInTheStoryScene) {
  eng::Resources::SetDataDir(STORY_DATA_DIR);
  eng::Resources::ClearCache();
  eng::res::ReloadBuildTable();
  SetLanguage("Russian");
  ASSERT_TRUE(eng::Engine::Get().LoadScene("StoryTest"));
  Frames(40);  // labels ask within 0.5 s
  eng::GameObject* resume = eng::GameObject::Find("txtResume");
  ASSERT_TRUE(resume);
  auto* label = resume->GetComponent<eng::Text>();
  EXPECT_EQ(label->text, "Продолжить");
  ASSERT_TRUE(label->font);
  EXPECT_EQ(label->font->name(), "DejaVuSansCondensed-Bold");

  eng::GameObject* truck = eng::GameObject::FindWithTag("Player");
  eng::GameObject* line = eng::GameObject::Find("Course/Line_Reply");
  ASSERT_TRUE(truck && line);
  ASSERT_TRUE(eng::Physics::DeliverTrigger(line, truck, true));
  Run(2.5f, 1.f / 50);
  EXPECT_EQ(eng::ui::TextOf(eng::GameObject::Find("InfoText")),
            "Kivro: До темноты? Где кончается асфальт, начинается грязь. Ну конечно.");
  // The radio goes by its Russian name.
  eng::GameObject* start = eng::GameObject::Find("Course/Line_Start");
  ASSERT_TRUE(start);
  ASSERT_TRUE(eng::Physics::DeliverTrigger(start, truck, true));
  Run(2.5f, 1.f / 50);
  EXPECT_EQ(eng::ui::TextOf(eng::GameObject::Find("InfoText")), "Радио: Кивро, Феск, груз готов. Пройдите долину до темноты.");
}

}  // namespace
}  // namespace storytest
