/*
 * Shows a question and passes the answer on through onYes or onNo. Open puts the panel at the end
 * of a shared list, Close and OnDisable take it off, and TopOpen reads the list from the back to
 * find the latest question still showing.
 */
#include "game/options/ConfirmPanel.h"

#include <algorithm>
#include <vector>

#include "engine/core/Log.h"
#include "engine/res/SceneFile.h"
#include "engine/ui/Text.h"
#include "game/story/GetLang.h"

ENG_REGISTER(ConfirmPanel) {
  r.field("question", &ConfirmPanel::question)
      .field("Panel", &ConfirmPanel::Panel)
      .field("Question", &ConfirmPanel::Question)
      .field("onYes", &ConfirmPanel::onYes)
      .field("onNo", &ConfirmPanel::onNo)
      .op("Open", &ConfirmPanel::Open)
      .op("Yes", &ConfirmPanel::Yes)
      .op("No", &ConfirmPanel::No);
}

namespace {
// Open questions, oldest first.
std::vector<eng::Ref<ConfirmPanel>>& OpenPanels() {
  static std::vector<eng::Ref<ConfirmPanel>> open;
  return open;
}
void Forget(const ConfirmPanel* p) {
  // Entries whose panel is gone are swept out in the same pass.
  std::erase_if(OpenPanels(), [p](const eng::Ref<ConfirmPanel>& r) { return !r || r.get() == p; });
}
}  // namespace

bool ConfirmPanel::isOpen() const { return Panel && Panel->activeInHierarchy(); }

void ConfirmPanel::Open() {
  if (!Panel) {
    eng::Debug::LogWarning("ConfirmPanel \"", name(), "\": no Panel to show");
    return;
  }
  // The scene's own text is the English fallback of a table that has no such key.
  if (eng::Text* q = Question.get()) q->text = GetLang::Lookup(question, q->text);
  Panel->SetActive(true);
  // Removing before adding keeps one entry per panel and moves a reopened one to the top.
  Forget(this);
  OpenPanels().emplace_back(this);
}

void ConfirmPanel::Close() {
  Forget(this);
  if (Panel) Panel->SetActive(false);
}

void ConfirmPanel::Yes() {
  if (!isOpen()) return;
  // Closing comes before the event, so a handler that opens this panel again is not undone, and a
  // repeated press stops at the isOpen test.
  Close();
  onYes.Invoke();
}

void ConfirmPanel::No() {
  if (!isOpen()) return;
  Close();
  onNo.Invoke();
}

void ConfirmPanel::OnDisable() { Forget(this); }

ConfirmPanel* ConfirmPanel::TopOpen() {
  auto& open = OpenPanels();
  for (auto it = open.rbegin(); it != open.rend(); ++it)
    if (ConfirmPanel* p = it->get(); p && p->isOpen()) return p;
  return nullptr;
}

ConfirmPanel* ConfirmPanel::Make(eng::Transform* parent, const std::string& name, const std::string& questionKey,
                                 const std::string& fallback) {
  eng::GameObject* go = eng::res::InstantiatePrefab("prefabs/Confirm", parent);
  ConfirmPanel* p = go ? go->GetComponent<ConfirmPanel>() : nullptr;
  if (!p) {
    eng::Debug::LogError("ConfirmPanel: prefabs/Confirm gives no question panel for ", name);
    return nullptr;
  }
  go->name = name;
  p->question = questionKey;
  // Open hands this text to Lookup as the fallback, so it has to be in place before the first
  // Open.
  if (eng::Text* q = p->Question.get()) q->text = fallback;
  return p;
}
