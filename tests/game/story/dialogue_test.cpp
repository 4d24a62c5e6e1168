// The dialogue panel: typing speed and order, a line replacing one still being typed, the fades
// and countdown on game time, and the line triggers with their speakers and once-only rule.
#include "tests/game/story/StoryFixture.h"

#include "engine/render/Renderer.h"
#include "game/story/TextTrigger.h"
#include "game/story/typeText.h"

namespace storytest {
namespace {

class DialogueTest : public StoryTest {
 protected:
  void SetUp() override {
    StoryTest::SetUp();
    MakeInfoText();
    Frames(1);
  }
  // Frames of 0.02 s: each one resumes the typing wait once, so one character a frame.
  static constexpr float kDt = 0.02f;
  void Step(int n = 1) { Frames(n, kDt); }
};

TEST_F(DialogueTest, TypesTheSpeakerAndTheLineOneCharacterAFrameAfterItsWait) {
  panel->Name = "Kivro: ";
  info->SendMessage("LangThis", eng::Value("hello"));
  EXPECT_FLOAT_EQ(panel->counter, 5.f);
  const std::string line = "Kivro: Hello";
  // The 0.1 s wait: nothing typed, panel not yet shown.
  Step(4);
  EXPECT_EQ(text->text, "");
  EXPECT_FALSE(panel->Show);
  std::vector<std::string> seen;
  for (int i = 0; i < 40 && text->text != line; ++i) {
    Step();
    if (!text->text.empty() && (seen.empty() || seen.back() != text->text)) seen.push_back(text->text);
  }
  EXPECT_TRUE(panel->Show);
  // Every step one more character, in order, from the first.
  ASSERT_EQ(seen.size(), line.size()) << ::testing::PrintToString(seen);
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], line.substr(0, i + 1));
  EXPECT_EQ(GetComponentsOf<typeText>(), 1u);
}

TEST_F(DialogueTest, MultiByteLettersAreTypedWhole) {
  UseLangText(R"(<l><English><e name="ru">Дым!</e></English></l>)");
  panel->Name = "Fesk: ";
  info->SendMessage("LangThis", eng::Value("ru"));
  std::vector<std::string> seen;
  for (int i = 0; i < 30; ++i) {
    Step();
    if (!text->text.empty() && (seen.empty() || seen.back() != text->text)) seen.push_back(text->text);
  }
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), "Fesk: Дым!");
  EXPECT_EQ(seen.size(), 10u);  // 6 + 4 characters
  EXPECT_EQ(seen[6], "Fesk: Д");
}

TEST_F(DialogueTest, NewLineReplacesOneStillBeingTyped) {
  panel->Name = "Radio: ";
  info->SendMessage("LangThis", eng::Value("mud"));
  Step(8);  // a few characters in
  ASSERT_FALSE(text->text.empty());
  ASSERT_NE(text->text, "Radio: Mud ahead");

  panel->Name = "Fesk: ";
  info->SendMessage("LangThis", eng::Value("hello"));
  // From here the old line never grows again, and the new one starts from its first character.
  const std::string old = text->text;
  bool newStarted = false;
  for (int i = 0; i < 40; ++i) {
    Step();
    if (text->text == old && !newStarted) continue;
    newStarted = true;
    EXPECT_EQ(std::string("Fesk: Hello").rfind(text->text, 0), 0u) << text->text;
  }
  EXPECT_EQ(text->text, "Fesk: Hello");
  EXPECT_EQ(GetComponentsOf<typeText>(), 1u);
}

TEST_F(DialogueTest, TwoLinesInsideTheShortWaitTypeOnlyTheSecond) {
  panel->Name = "Radio: ";
  info->SendMessage("LangThis", eng::Value("mud"));
  Step(2);
  info->SendMessage("LangThis", eng::Value("hello"));
  for (int i = 0; i < 40; ++i) {
    Step();
    EXPECT_EQ(std::string("Radio: Hello").rfind(text->text, 0), 0u) << text->text;
  }
  EXPECT_EQ(text->text, "Radio: Hello");
  EXPECT_EQ(GetComponentsOf<typeText>(), 1u);
}

TEST_F(DialogueTest, PortraitFadesInStaysFiveSecondsAfterTheLastLetterThenFadesOut) {
  panel->Name = "Kivro: ";
  info->SendMessage("LangThis", eng::Value("hello"));
  Run(0.5f, kDt);  // typed by now
  ASSERT_EQ(text->text, "Kivro: Hello");
  EXPECT_NEAR(avatar->color.a, 0.4f, 0.03f);  // raised by the frame time since typing began
  EXPECT_NEAR(background->color.a, avatar->color.a / 3.f, 1e-6f);
  Run(1.5f, kDt);
  EXPECT_FLOAT_EQ(avatar->color.a, 1.f);
  EXPECT_FLOAT_EQ(background->color.a, 1.f / 3.f);
  // The last letter came at about 0.36 s; Show holds until 5 s after it.
  Run(3.f, kDt);  // 5 s from the line
  EXPECT_TRUE(panel->Show);
  Run(0.5f, kDt);
  EXPECT_FALSE(panel->Show);
  Step();
  EXPECT_EQ(text->text, "");  // gone with the first frame of the fade
  EXPECT_LT(avatar->color.a, 1.f);
  Run(1.2f, kDt);
  EXPECT_FLOAT_EQ(avatar->color.a, 0.f);
  EXPECT_FLOAT_EQ(background->color.a, 0.f);
}

TEST_F(DialogueTest, PausedGameHoldsTypingWaitsFadesAndCountdown) {
  panel->Name = "Radio: ";
  info->SendMessage("LangThis", eng::Value("mud"));
  Step(8);
  const std::string typed = text->text;
  const float alpha = avatar->color.a, counter = panel->counter;
  ASSERT_FALSE(typed.empty());
  eng::Time::timeScale = 0.f;
  Run(3.f, kDt);
  EXPECT_EQ(text->text, typed);
  EXPECT_FLOAT_EQ(avatar->color.a, alpha);
  EXPECT_FLOAT_EQ(panel->counter, counter);
  // A line that arrives while paused waits too.
  info->SendMessage("LangThis", eng::Value("hello"));
  Run(1.f, kDt);
  EXPECT_EQ(text->text, typed);
  eng::Time::timeScale = 1.f;
  Run(0.5f, kDt);
  EXPECT_EQ(text->text, "Radio: Hello");
}

// A line trigger and the truck that drives into it.
class TriggerTest : public DialogueTest {
 protected:
  TextTrigger* MakeTrigger(const std::string& key, bool kivro, bool fesk) {
    auto* go = Make("Line_" + key);
    go->AddComponent<eng::BoxCollider>()->isTrigger = true;
    auto* t = go->AddComponent<TextTrigger>();
    t->s = key;
    t->Kivro = kivro;
    t->Fesk = fesk;
    return t;
  }
  eng::GameObject* MakeCollider(const std::string& name, const std::string& tag) {
    auto* go = Make(name);
    go->tag = tag;
    go->AddComponent<eng::BoxCollider>();
    return go;
  }
};

TEST_F(TriggerTest, SpeakerFollowsTheFlagsKivroFirst) {
  auto* truck = MakeCollider("Truck", "Player");
  struct Case {
    bool kivro, fesk;
    const char* prefix;
    eng::Texture* portrait;
  } cases[] = {
      {true, true, "Kivro: ", panel->Kivro.get()},
      {true, false, "Kivro: ", panel->Kivro.get()},
      {false, true, "Fesk: ", panel->Fesk.get()},
      {false, false, "Radio: ", panel->Telsiz.get()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    spy->asked.clear();
    auto* t = MakeTrigger("mud", c.kivro, c.fesk);
    Frames(1);
    ASSERT_TRUE(eng::Physics::DeliverTrigger(t->gameObject(), truck, true));
    ASSERT_EQ(spy->asked.size(), 1u);
    EXPECT_EQ(spy->asked[0].key, "mud");
    EXPECT_EQ(spy->asked[0].name, c.prefix);
    EXPECT_EQ(spy->asked[0].portrait, c.portrait);
    EXPECT_TRUE(t->once);
  }
  Run(0.6f, kDt);
  EXPECT_EQ(text->text, "Radio: Mud ahead");
}

TEST_F(TriggerTest, SpeaksOnlyForThePlayerAndOnlyOnce) {
  auto* truck = MakeCollider("Truck", "Player");
  auto* wheel = MakeCollider("Wheel", "Wheel");
  auto* t = MakeTrigger("hello", true, false);
  auto* mesh = t->gameObject()->AddComponent<eng::MeshRenderer>();
  Frames(1);
  EXPECT_FALSE(mesh->enabled());  // only an editing marker

  eng::Physics::DeliverTrigger(t->gameObject(), wheel, true);
  EXPECT_TRUE(spy->asked.empty());
  EXPECT_FALSE(t->once);
  eng::Physics::DeliverTrigger(t->gameObject(), truck, true);
  eng::Physics::DeliverTrigger(t->gameObject(), truck, false);
  eng::Physics::DeliverTrigger(t->gameObject(), truck, true);
  EXPECT_EQ(spy->asked.size(), 1u);
}

}  // namespace
}  // namespace storytest
