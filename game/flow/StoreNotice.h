#pragma once
// The notice a player sees all through a run whose progress cannot be saved (the store file
// cannot be written, or another game process holds it): a red strip along the top of the screen.
namespace flow {

// Shows the notice when the game's store is not saving; does nothing otherwise or when it is up.
void ShowStoreNoticeIfNotSaving();

}  // namespace flow
