#pragma once
// A yes-or-no question over the screen: quitting the game, wiping the saved game. The component
// sits on an always-active root; its child "Panel" (hidden until Open) holds the question and the
// No and Yes buttons. The question is a language key, so one panel file serves every question and
// the scene sets the key and what each answer does.
//
// Escape (or the pad's Start) answers No: the scene controllers ask TopOpen() before they step
// back themselves, so one press never closes two things.
#include <string>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"

namespace eng {
class Text;
}

class ConfirmPanel : public eng::Component {
 public:
  std::string question;             // language key of the question ("txtQuitAsk")
  eng::Ref<eng::GameObject> Panel;  // shown while asking
  eng::Ref<eng::Text> Question;     // shows the question
  eng::Event onYes;
  eng::Event onNo;

  void OnDisable() override;

  void Open();
  void Yes();
  void No();
  bool isOpen() const;

  // The question asked last of those open now, or null.
  static ConfirmPanel* TopOpen();
  // A copy of the panel file "prefabs/Confirm" under `parent`, named `name`, asking `questionKey`
  // (`fallback` where the language table has no such key); null, logged, when the file is refused.
  static ConfirmPanel* Make(eng::Transform* parent, const std::string& name, const std::string& questionKey,
                            const std::string& fallback);

 private:
  void Close();
};
