#pragma once
// Instruction counts of one side of a benchmark: run the program under
//   valgrind --tool=callgrind --collect-atstart=no <bench> --benchmark_filter=NONE --collect <side>
// and only the timed steps of that side are counted (callgrind_annotate then gives the cost per
// function; divide the total by the steps the bench says it counted). Without valgrind's header
// (package valgrind) the toggles do nothing.
#include <cstring>
#include <string>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define BENCH_CALLGRIND_TOGGLE() CALLGRIND_TOGGLE_COLLECT
#else
#define BENCH_CALLGRIND_TOGGLE() ((void)0)
#endif

namespace bench {

// The side named after "--collect" on the command line (empty when absent); the option is taken
// out of argv so other parsers do not see it.
inline std::string CollectSide(int& argc, char** argv) {
  std::string side;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--collect") == 0) {
      side = argv[i + 1];
      for (int j = i; j + 2 <= argc; ++j) argv[j] = argv[j + 2];
      argc -= 2;
      break;
    }
  return side;
}

// Counts what runs while it lives, when `on` (the side being profiled).
struct Collect {
  bool on;
  explicit Collect(bool c) : on(c) {
    if (on) BENCH_CALLGRIND_TOGGLE();
  }
  ~Collect() {
    if (on) BENCH_CALLGRIND_TOGGLE();
  }
  Collect(const Collect&) = delete;
  Collect& operator=(const Collect&) = delete;
};

}  // namespace bench
