#pragma once
// Memory for the small things the game makes and drops all the time: routine frames, game
// objects and components (debris, raindrops, the bodies falling lumps get). One free list per
// 64-byte size class up to 2 KB, per thread; bigger requests go to the heap. A freed block keeps
// its list link in its own first bytes, so giving and taking never allocate; an empty list is
// refilled with a run of sixteen blocks from one heap allocation. Runs are never handed back: the
// lists are as big as the most that was ever out at once.
//
// Under the address sanitizer every request goes to the heap, so a use after free is still caught.
#include <cstddef>

namespace eng::detail {

void* TakeBlock(std::size_t size);
void GiveBlock(void* p, std::size_t size) noexcept;

}  // namespace eng::detail
