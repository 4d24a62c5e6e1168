#pragma once
// At most one card over the menu per menu start: the game's rating prompt, then the rating
// package's star window, then the cross-promotion card, in that order of precedence. Each asks
// here before it shows; a card that outranks the one already shown hides that one, and a card
// outranked by the one shown stays hidden. The counters behind each card (how many starts, which
// alternation) go on as they would; only the showing is decided here.
//
// The components of one menu start all start in the same frame; a claim from a later frame is a
// new menu start.
#include <functional>

namespace menu_cards {

enum class Card { RatingPrompt = 0, StarWindow = 1, CrossPromo = 2 };

// True when `card` may show now; `hide` takes it down again if a card that outranks it comes later
// in the same start.
bool Offer(Card card, std::function<void()> hide);
// Forgets the current start (tests).
void Reset();

}  // namespace menu_cards
