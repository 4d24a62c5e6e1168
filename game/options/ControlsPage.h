#pragma once
// The controls page of the options: one row per action with its key and its pad button. Pressing a
// row's key (or pad) button waits for the new key (or pad button) and binds it; one already bound
// to another action is refused, and the line under the rows names that action. Escape (or the
// pad's Start) gives up the wait. "Defaults" puts every binding back.
//
// The rows are copies of the hidden template row `Row` (children: a label, "Key" and "Pad"
// buttons, each with a "Caption" text), made when the page first opens, in two columns; a row is
// named by its action's id ("Rows/Camera") and its label by the action's language key
// ("ctlCamera"), which the label's translator reads. The pedals and the steering have no pad
// button (they are the triggers and the stick): their pad button shows that and is not pressable.
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "game/common/ControlBindings.h"

namespace eng {
class Text;
class Button;
}

class ControlsPage : public eng::Component {
 public:
  eng::Ref<eng::GameObject> Row;      // template row, hidden
  eng::Ref<eng::Transform> Rows;      // the copies go here
  eng::Ref<eng::Text> Message;        // the wait's prompt, a refusal
  int rowsPerColumn = 7;
  float rowHeight = 50.f;             // canvas units between rows
  float columnWidth = 540.f;          // canvas units between the two columns' centres

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  void Open();
  void Close();
  void ResetBindings();
  // Starts the wait for a new key / pad button of action `a` (the rows' buttons call these).
  void WaitForKey(int a);
  void WaitForPad(int a);

  bool waiting() const { return waitAction_ >= 0; }
  // Escape while the options are open: a wait is given up, an open page closes. False when no
  // page of the scene was open (then the options themselves close).
  static bool StepBack();
  // Friendlier pad names than SDL's ("RB" for rightshoulder).
  static std::string PadLabel(eng::PadButton b);

 private:
  struct RowRefs {
    eng::Ref<eng::Text> key, pad;
    eng::Ref<eng::Button> padButton;
  };
  void MakeRows();
  void ShowBindings();
  void BeginWait(int a, bool pad);
  void EndWait();
  void Say(const std::string& key, const std::string& fallback, const std::string& action = "",
           const std::string& input = "");

  std::vector<RowRefs> rows_;
  int waitAction_ = -1;
  bool waitPad_ = false;
  int waitFrame_ = 0;
};
