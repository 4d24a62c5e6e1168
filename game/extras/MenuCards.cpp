/*
 * Holds the claim of the current frame in one static record, which Offer() replaces when a
 * stronger card comes.
 */
#include "game/extras/MenuCards.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace menu_cards {

namespace {
struct Shown {
  int frame = -1;
  bool any = false;
  Card card = Card::CrossPromo;
  std::function<void()> hide;
};
Shown& S() {
  static Shown s;
  return s;
}
const char* Name(Card c) {
  switch (c) {
    case Card::RatingPrompt: return "rating prompt";
    case Card::StarWindow: return "star window";
    case Card::CrossPromo: return "cross-promotion card";
  }
  return "card";
}
}  // namespace

bool Offer(Card card, std::function<void()> hide) {
  Shown& s = S();
  // A stale claim is dropped without calling its hide.
  if (s.frame != eng::Time::frameCount) {
    s = Shown{};
    s.frame = eng::Time::frameCount;
  }
  // The lower number wins and a tie is refused: with StarWindow (1) shown, CrossPromo (2) is
  // turned away, but RatingPrompt (0) takes over.
  if (s.any && static_cast<int>(s.card) <= static_cast<int>(card)) {
    eng::Debug::Log("menu: the ", Name(card), " waits; the ", Name(s.card), " shows this start");
    return false;
  }
  if (s.any) {
    eng::Debug::Log("menu: the ", Name(s.card), " gives way to the ", Name(card));
    if (s.hide) s.hide();
  }
  s.any = true;
  s.card = card;
  s.hide = std::move(hide);
  return true;
}

void Reset() { S() = Shown{}; }

}  // namespace menu_cards
