// The game's command line: every option in --help, and values the data cannot honour refused with
// the valid range and exit status 2 before a window opens.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/RunProcess.h"

namespace {

using testsupport::ProcessResult;

ProcessResult Game(const std::string& args) {
  return testsupport::RunProcess(std::string(GAME_BIN) + " --data '" DATA_DIR "' --headless --frames 1 " + args +
                                 " 2>&1");
}

TEST(GameOptionsTest, RefusedWithTheValidRange) {
  struct Case {
    const char* args;
    const char* message;
  };
  const Case cases[] = {
      // Only three levels: the loading scene would wait for build index 5 forever.
      {"--level 4 --stage 0", "--level 4: the data folder " DATA_DIR " holds levels 1..3"},
      // Level 1 lists three stages: stage 999 would start an empty level.
      {"--level 1 --stage 999", "--stage 999: level 1 has stages 0..2"},
      {"--level 0 --stage 0", "--level: Value 0 not in range 1 to 1000"},
      {"--stage 1", "--stage requires --level"},
      // An empty store name would quietly open the player's own store.
      {"--prefs ''", "--prefs: needs a value"},
      {"--controls pad", "pad not in {keys,touch}"},
      {"--width 0", "--width: Value 0 not in range 1 to 16384"},
      {"--seed -3", "--seed"},
      {"--screenshot x.png", "--screenshot excludes --headless"},
  };
  for (const Case& c : cases) {
    ProcessResult r = Game(c.args);
    EXPECT_EQ(r.code, 2) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
  }
}

TEST(GameOptionsTest, HelpListsEveryOption) {
  ProcessResult r = Game("--help");
  EXPECT_EQ(r.code, 0) << r.out;
  for (const char* option : {"--data", "--prefs", "--seed", "--width", "--height", "--screenshot", "--frames",
                             "--headless", "--level", "--stage", "--controls", "--autopilot", "--lang"})
    EXPECT_NE(r.out.find(option), std::string::npos) << option << " missing from\n" << r.out;
}

TEST(GameOptionsTest, AStageTheLevelListsStarts) {
  ProcessResult r = Game("--level 1 --stage 2 --prefs :memory:");
  EXPECT_EQ(r.code, 0) << r.out;
}

}  // namespace
