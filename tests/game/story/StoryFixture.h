#pragma once
// Shared set-up for the story tests: the common game-test set-up (tests/support/GameTest.h), a data
// folder (a small one of our own with its lang.xml, or the game's real data folder), the "InfoText" panel as the
// levels build it, and a spy on "InfoText" that records every line request and delivered text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Texture.h"
#include "engine/res/Resources.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/story/GetLang.h"
#include "game/story/fontShow.h"
#include "game/story/typeWriter.h"
#include "tests/support/GameTest.h"
#include "tests/support/TempDir.h"

namespace storytest {

// Records what reaches "InfoText": the keys asked for ("LangThis"), with the speaker prefix and
// portrait at that moment, and the texts delivered ("Writeit").
class PanelSpy : public eng::Component {
 public:
  struct Ask {
    std::string key, name;
    eng::Texture* portrait;
    double time;
  };
  std::vector<Ask> asked;
  std::vector<std::string> written;
  void LangThis(std::string s);
  void Writeit(std::string s) { written.push_back(std::move(s)); }
};

inline void WriteFile(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// A small table: two languages and a few keys.
inline const char* kSmallLang = R"(<?xml version="1.0" encoding="UTF-8"?>
<lang>
  <English>
    <e name="hello">Hello</e>
    <e name="mud">Mud ahead</e>
    <e name="txtLabel">Label</e>
  </English>
  <German>
    <e name="hello">Hallo</e>
    <e name="mud">Schlamm voraus</e>
    <e name="txtLabel">Beschriftung</e>
  </German>
  <Turkish>
    <e name="hello">Merhaba</e>
    <e name="mud">Önümüz çamur</e>
    <e name="txtLabel">Etiket</e>
  </Turkish>
</lang>
)";

class StoryTest : public testsupport::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    UseLangText(kSmallLang);
    SetLanguage("English");
    eng::TakeLogLines();
  }
  void TearDown() override {
    GameTest::TearDown();
    unsetenv("TRUCK_LANGUAGE");
  }

  // A data folder holding only lang.xml with this text (a fresh folder per call, removed with the
  // test).
  void UseLangText(const std::string& xml) {
    langDirs_.push_back(std::make_unique<testsupport::TempDir>("story_test"));
    langDirs_.back()->Write("lang.xml", xml);
    eng::Resources::SetDataDir(langDirs_.back()->str());
  }
  static void SetLanguage(const char* name) { setenv("TRUCK_LANGUAGE", name, 1); }


  template <class T> size_t GetComponentsOf() const { return info->GetComponents<T>().size(); }

  // "InfoText" with its text widget, panel, language service and fonts; the portrait and the
  // background are children.
  void MakeInfoText() {
    info = Make("InfoText");
    text = info->AddComponent<eng::Text>();
    auto* avatarObj = Make("Avatar", info);
    avatar = avatarObj->AddComponent<eng::RawImage>();
    auto* bgObj = Make("Background", info);
    background = bgObj->AddComponent<eng::Image>();
    panel = info->AddComponent<typeWriter>();
    panel->avatar = avatar;
    panel->parentm = background;
    panel->Kivro = eng::Texture::Create(1, 1, eng::Color::red());
    panel->Fesk = eng::Texture::Create(1, 1, eng::Color::green());
    panel->Telsiz = eng::Texture::Create(1, 1, eng::Color::blue());
    lang = info->AddComponent<GetLang>();
    fonts = info->AddComponent<fontShow>();
    fonts->offroad = eng::Font::Load("DejaVuSans-Bold");
    fonts->bebas = eng::Font::Load("DejaVuSansCondensed-Bold");
    spy = info->AddComponent<PanelSpy>();
  }

  eng::GameObject* info = nullptr;
  eng::Text* text = nullptr;
  eng::RawImage* avatar = nullptr;
  eng::Image* background = nullptr;
  typeWriter* panel = nullptr;
  GetLang* lang = nullptr;
  fontShow* fonts = nullptr;
  PanelSpy* spy = nullptr;

 private:
  std::vector<std::unique_ptr<testsupport::TempDir>> langDirs_;
};

}  // namespace storytest
