// The language table and the language service: the choice of language and label font, the XML
// rules (last language element wins, inner text without markup), the fallbacks with their log
// lines, and a broken resource that drops the request without a crash.
#include "tests/game/story/StoryFixture.h"

#include <algorithm>

#include "engine/core/Random.h"
#include "game/story/Lang.h"
#include "game/story/TranslateME.h"

namespace storytest {
namespace {

std::vector<std::string> Lines() { return eng::TakeLogLines(); }
bool Has(const std::vector<std::string>& lines, const std::string& s) {
  return std::find(lines.begin(), lines.end(), s) != lines.end();
}
ptrdiff_t IndexOf(const std::vector<std::string>& lines, const std::string& s) {
  auto it = std::find(lines.begin(), lines.end(), s);
  return it == lines.end() ? -1 : it - lines.begin();
}

using LangTest = StoryTest;

TEST_F(LangTest, DeviceLanguagePicksTheTextsAndTheLabelFont) {
  struct Case {
    const char* device;
    const char* chosen;
    const char* label;
    const char* font;
  } cases[] = {
      {"German", "German", "Beschriftung", "DejaVuSansCondensed-Bold"},  // bebas
      {"Turkish", "Turkish", "Etiket", "DejaVuSans-Bold"},               // offroad
      {"English", "English", "Label", "DejaVuSans-Bold"},
      {"Japanese", "English", "Label", "DejaVuSans-Bold"},  // not in the list: English
      {"Unknown", "English", "Label", "DejaVuSans-Bold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    eng::Engine::Reset();
    SetLanguage(c.device);
    MakeInfoText();
    auto* label = Make("txtLabel");
    auto* labelText = label->AddComponent<eng::Text>();
    label->AddComponent<TranslateME>();
    Run(0.6f);
    EXPECT_EQ(lang->currentLang, c.chosen);
    EXPECT_EQ(fonts->font, c.chosen);
    EXPECT_EQ(labelText->text, c.label);
    ASSERT_TRUE(labelText->font);
    EXPECT_EQ(labelText->font->name(), c.font);
    EXPECT_EQ(labelText->horizontalOverflow, eng::HorizontalWrapMode::Overflow);
    EXPECT_EQ(labelText->verticalOverflow, eng::VerticalWrapMode::Overflow);
  }
}

TEST_F(LangTest, TablesFromXmlText) {
  // The second "English" counts; markup inside an entry leaves its text; entities are decoded.
  const char* xml = R"(<root>
    <English><s name="a">first</s></English>
    <German><s name="a">erste</s></German>
    <English>
      <s name="a">second</s>
      <s name="nested">Hold <b>on</b>, <i>Fesk<u>!</u></i> &amp; go</s>
      <!-- a note for translators -->
      <s name="cdata"><![CDATA[5 < 6]]></s>
      <s name="empty"/>
    </English>
  </root>)";
  Lang l(xml, "English", true);
  EXPECT_TRUE(l.ok());
  EXPECT_EQ(l.getString("a"), "second");
  EXPECT_EQ(l.getString("nested"), "Hold on, Fesk! & go");
  EXPECT_EQ(l.getString("cdata"), "5 < 6");
  EXPECT_EQ(l.getString("empty"), "");
  EXPECT_EQ(l.Strings.size(), 4u);

  Lines();
  EXPECT_EQ(l.getString("nope"), "");
  EXPECT_TRUE(Has(Lines(), "The specified string does not exist: nope"));

  // Names are matched exactly: no table for "english".
  Lang lower(xml, "english", true);
  EXPECT_TRUE(lower.Strings.empty());
  EXPECT_TRUE(Has(Lines(), "The specified language does not exist: english"));
}

// A runaway entry (a few MB pasted in) is cut on a character boundary, with a log line, and
// markup nested past any real use leaves its text out instead of recursing without end.
TEST_F(LangTest, RunawayEntryIsCutAndDeepMarkupIsBounded) {
  std::string runaway;
  while (runaway.size() < (3u << 20)) runaway += "Gr\u00fc\u00dfe ";
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<b>";
  deep += "lost";
  for (int i = 0; i < 100000; ++i) deep += "</b>";
  const std::string xml = "<root><English><s name=\"long\">" + runaway + "</s><s name=\"deep\">kept" + deep +
                          "</s></English></root>";
  Lines();
  Lang l(xml, "English", true);
  ASSERT_TRUE(l.ok());
  const std::string cut = l.getString("long");
  EXPECT_LE(cut.size(), 4096u);
  EXPECT_GT(cut.size(), 4090u);
  EXPECT_EQ(cut, runaway.substr(0, cut.size()));
  EXPECT_NE(static_cast<unsigned char>(runaway[cut.size()]) & 0xC0, 0x80u);  // a character starts there
  EXPECT_TRUE(Has(Lines(), "lang: English entry \"long\" is longer than 4096 bytes; cut to " + std::to_string(cut.size())));
  EXPECT_EQ(l.getString("deep"), "kept");
}

TEST_F(LangTest, MissingLanguageFallsBackToEnglishWithItsLogLines) {
  Lines();
  Lang l("unused", "Spanish", false);
  EXPECT_EQ(l.getString("hello"), "Hello");
  auto lines = Lines();
  auto err = IndexOf(lines, "The specified language does not exist: Spanish");
  auto turn = IndexOf(lines, "It turns english");
  ASSERT_GE(err, 0);
  EXPECT_EQ(turn, err + 1);

  // Without English as well: one more error, then an empty table, and no endless retry.
  UseLangText("<lang><German><e name=\"hello\">Hallo</e></German></lang>");
  Lang none("unused", "Spanish", false);
  EXPECT_TRUE(none.Strings.empty());
  lines = Lines();
  auto eng = IndexOf(lines, "The specified language does not exist: English");
  err = IndexOf(lines, "The specified language does not exist: Spanish");
  ASSERT_GE(eng, 0);
  EXPECT_EQ(err, eng + 1);
  EXPECT_EQ(IndexOf(lines, "It turns english"), err + 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "The specified language does not exist: English"), 1);
}

TEST_F(LangTest, LineRequestIsAnsweredBeforeTheSendReturns) {
  MakeInfoText();
  Frames(1);
  info->SendMessage("LangThis", eng::Value("mud"));
  ASSERT_EQ(spy->written.size(), 1u);
  EXPECT_EQ(spy->written[0], "Mud ahead");

  // A missing key delivers "" and logs; the line still goes out (the panel shows its prefix).
  Lines();
  info->SendMessage("LangThis", eng::Value("t99"));
  ASSERT_EQ(spy->written.size(), 2u);
  EXPECT_EQ(spy->written[1], "");
  EXPECT_TRUE(Has(Lines(), "The specified string does not exist: t99"));
}

TEST_F(LangTest, TheFileIsReadOncePerLanguage) {
  MakeInfoText();
  Frames(1);
  info->SendMessage("LangThis", eng::Value("mud"));
  // The file changes under the running level: lines of the same language keep the table read.
  WriteFile(std::filesystem::path(eng::Resources::DataDir()) / "lang.xml",
            "<lang><English><e name=\"mud\">Changed</e></English>"
            "<German><e name=\"mud\">Schlamm voraus</e></German></lang>");
  info->SendMessage("LangThis", eng::Value("mud"));
  // Another language is read when first asked for.
  lang->currentLang = "German";
  info->SendMessage("LangThis", eng::Value("mud"));
  ASSERT_EQ(spy->written.size(), 3u);
  EXPECT_EQ(spy->written[0], "Mud ahead");
  EXPECT_EQ(spy->written[1], "Mud ahead");
  EXPECT_EQ(spy->written[2], "Schlamm voraus");
}

TEST_F(LangTest, BrokenResourceDropsEveryRequest) {
  const char* broken[] = {
      "<lang><English><e name=\"hello\">Hello</e></English>",              // not closed
      "<lang><English><e name=\"hello\">Hello</English></lang>",           // mismatched tags
      "<lang><English>loose text<e name=\"hello\">Hello</e></English></lang>",   // text in a language
      "<lang><English><e>no key</e><e name=\"hello\">Hello</e></English></lang>",  // no name
      "<lang><English><e name=\"hello\">A</e><e name=\"hello\">B</e></English></lang>",  // key twice
      "",                                                                   // empty file
  };
  for (const char* xml : broken) {
    SCOPED_TRACE(xml);
    eng::Engine::Reset();
    UseLangText(xml);
    MakeInfoText();
    auto* label = Make("hello");
    auto* labelText = label->AddComponent<eng::Text>();
    labelText->text = "as designed";
    label->AddComponent<TranslateME>();
    Run(0.6f);
    Lines();
    info->SendMessage("LangThis", eng::Value("hello"));
    EXPECT_TRUE(spy->written.empty());
    EXPECT_EQ(labelText->text, "as designed");
    auto lines = Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("\"hello\" is dropped") != std::string::npos; }));
  }

  // No file at all behaves the same.
  eng::Engine::Reset();
  eng::Resources::SetDataDir((std::filesystem::temp_directory_path() / "story_test_no_such_dir").string());
  MakeInfoText();
  Frames(1);
  info->SendMessage("LangThis", eng::Value("hello"));
  EXPECT_TRUE(spy->written.empty());
}

TEST_F(LangTest, LabelsAskSpreadOverTheirRealTimeWaitEvenWhilePaused) {
  eng::Random::InitState(7);
  MakeInfoText();
  std::vector<eng::Text*> labels;
  for (int i = 0; i < 12; ++i) {
    auto* l = Make("txtLabel");
    labels.push_back(l->AddComponent<eng::Text>());
    l->AddComponent<TranslateME>();
  }
  eng::Time::timeScale = 0.f;  // a paused menu
  std::vector<int> doneAt(labels.size(), -1);
  for (int f = 0; f < 40; ++f) {  // 0.8 s of real time in frames of 0.02 s
    eng::Engine::Get().Frame(0.02f);
    for (size_t i = 0; i < labels.size(); ++i)
      if (doneAt[i] < 0 && labels[i]->text == "Label") doneAt[i] = f;
  }
  for (int f : doneAt) {
    EXPECT_GE(f, 4);   // not before 0.1 s
    EXPECT_LE(f, 26);  // by 0.5 s (and a frame)
  }
  std::sort(doneAt.begin(), doneAt.end());
  EXPECT_GT(std::unique(doneAt.begin(), doneAt.end()) - doneAt.begin(), 3);  // not all in one frame
}

}  // namespace
}  // namespace storytest
