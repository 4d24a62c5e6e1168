#include "engine/core/SmallBlocks.h"

#include <new>

namespace eng::detail {

namespace {
constexpr std::size_t kClass = 64, kClasses = 32, kRun = 16;
struct FreeBlock {
  FreeBlock* next;
};
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif
// Per thread, so a loading thread cannot race the main thread's lists (a block freed on another
// thread than it was taken on just moves to that thread's list).
thread_local FreeBlock* t_free[kClasses] = {};
std::size_t ClassOf(std::size_t size) { return size == 0 ? 0 : (size + kClass - 1) / kClass - 1; }
}  // namespace

void* TakeBlock(std::size_t size) {
  const std::size_t c = ClassOf(size);
  if (!kPooled || c >= kClasses) return ::operator new(size);
  if (!t_free[c]) {
    const std::size_t block = (c + 1) * kClass;
    char* run = static_cast<char*>(::operator new(block * kRun));
    for (std::size_t i = kRun; i-- > 0;) {
      auto* b = reinterpret_cast<FreeBlock*>(run + i * block);
      b->next = t_free[c];
      t_free[c] = b;
    }
  }
  FreeBlock* b = t_free[c];
  t_free[c] = b->next;
  return b;
}

void GiveBlock(void* p, std::size_t size) noexcept {
  if (!p) return;
  const std::size_t c = ClassOf(size);
  if (!kPooled || c >= kClasses) {
    ::operator delete(p);
    return;
  }
  auto* b = static_cast<FreeBlock*>(p);
  b->next = t_free[c];
  t_free[c] = b;
}

}  // namespace eng::detail
