#pragma once
// The rating prompt package: a star-rating window of its own, asked for by the game once per start
// with the number of times the game has been opened.
//
//   Init(openCount)   shows the star window when openCount has reached the reminder threshold and
//                     the game has not been rated; hides its windows otherwise.
//   a star (1..5)     the game counts as rated for good. From storeStars stars the store page of
//                     this game opens (StoreLinks); below, a short thank-you window shows instead.
//   "Later"           hides the window and moves the threshold laterOpens opens past this one.
//
// The package keeps its own state in the preference store under "rating.*" keys (never one of the
// game's keys): "rating.rated" (the stars given, presence = rated) and "rating.next" (the open
// count the window waits for after a "Later"). Its windows are built in code on first use, as a
// canvas of their own above the game's UI in the component's scene ("RatingWindow/Stars",
// "RatingWindow/Thanks"), and go with the component.
// Log lines: "rating window shown at open N", "rating stars N", "rating later until N".
#include "engine/core/GameObject.h"

namespace eng {

namespace rating_keys {
inline constexpr const char* Rated = "rating.rated";
inline constexpr const char* Next = "rating.next";
}  // namespace rating_keys

class RatingPrompt : public Component {
 public:
  int reminderThreshold = 5;  // opens before the first ask
  int laterOpens = 3;         // a "Later" asks again this many opens on
  int storeStars = 4;         // this many stars or more lead to the store page

  void Init(int openCount);
  void Rate(int stars);  // the star controls; clamped to 1..5
  void Later();
  void CloseThanks();
  void OnDestroy() override;

  bool starsShown() const;
  bool thanksShown() const;
  GameObject* window() const { return root_.get(); }

 private:
  void Build();
  void Show(GameObject* panel, bool on);
  Ref<GameObject> root_;
  Ref<GameObject> stars_;
  Ref<GameObject> thanks_;
  int openCount_ = 0;
};

}  // namespace eng
