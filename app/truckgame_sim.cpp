// truckgame-sim: the headless runner. See app/sim/ScriptRunner.h and README.md for the commands.
#include <iostream>
#include <string>
#include <vector>

#include "app/sim/ScriptRunner.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return sim::Main(args, std::cin, std::cout, std::cerr);
}
