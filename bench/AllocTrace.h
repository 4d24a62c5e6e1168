#pragma once
// Where heap allocations come from: between Start() and Stop() every allocation counted by
// bench/AllocCounter.h records its call stack; Print() lists the distinct stacks, most frequent
// first, as allocations per unit (frame, step). Stacks are kept in a fixed buffer, so recording
// one does not allocate. Names come from the dynamic symbol table (static functions show as
// addresses). Include after AllocCounter.h.
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace bench {

struct AllocTrace {
  static constexpr int kDepth = 12, kMax = 200000;
  struct Stack {
    void* pc[kDepth];
    int n;
  };
  static inline Stack* stacks = nullptr;
  static inline int count = 0;
  static inline bool busy = false;
  static void Hook(std::size_t) {
    if (busy || count >= kMax) return;
    busy = true;
    Stack& st = stacks[count++];
    st.n = backtrace(st.pc, kDepth);
    busy = false;
  }
  static void Start() {
    if (!stacks) stacks = static_cast<Stack*>(std::calloc(kMax, sizeof(Stack)));
    void* warm[2];
    backtrace(warm, 2);  // the unwinder loads itself on first use
    count = 0;
    g_onAlloc = &Hook;
  }
  static void Stop() { g_onAlloc = nullptr; }
  static std::string Name(void* pc) {
    Dl_info info{};
    if (!dladdr(pc, &info) || !info.dli_sname) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%p", pc);
      return buf;
    }
    int status = 0;
    char* d = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
    std::string out = status == 0 && d ? d : info.dli_sname;
    std::free(d);
    return out;
  }
  static void Print(int units, const char* unit) {
    std::vector<std::pair<int, int>> byStack;  // (times, first index)
    std::vector<int> seen(size_t(count), -1);
    for (int i = 0; i < count; ++i) {
      if (seen[size_t(i)] >= 0) continue;
      int times = 0;
      for (int j = i; j < count; ++j) {
        if (stacks[j].n != stacks[i].n || std::memcmp(stacks[j].pc, stacks[i].pc, sizeof(void*) * size_t(stacks[i].n)))
          continue;
        seen[size_t(j)] = i;
        ++times;
      }
      byStack.push_back({times, i});
    }
    std::sort(byStack.begin(), byStack.end(), [](auto& a, auto& b) { return a.first > b.first; });
    std::printf("allocations by call stack, over %d %ss:\n", units, unit);
    for (auto [times, i] : byStack) {
      std::printf("%8.3f per %s:\n", double(times) / units, unit);
      for (int k = 1; k < stacks[i].n; ++k) std::printf("      %s\n", Name(stacks[i].pc[k]).c_str());
    }
  }
};
}  // namespace bench
