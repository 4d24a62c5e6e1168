// scene-check as scripts/test runs it: the game's data folder must pass, a broken one must not.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ProcessResult;

// The path goes in single quotes so a folder name with spaces stays one argument; a name holding a
// single quote would end the quoting early. Error output is folded into standard output, so a test
// can search r.out for a message whichever stream it was written to.
ProcessResult SceneCheck(const std::string& dir) {
  return testsupport::RunProcess(std::string(SCENE_CHECK_BIN) + " '" + dir + "' 2>&1");
}

// A small data folder that is whole but for scenes/Menu.json, which the build table lists and
// SetUp leaves out. A test either writes its own Menu.json, whole or faulty, or replaces
// build.json with a table that does not list it. Write onto an existing path replaces that file.
class BrokenData : public ::testing::Test {
 protected:
  void SetUp() override {
    Write("build.json", R"({ "scenes": [
      { "index": 0, "name": "Boot", "file": "scenes/Boot.json" },
      { "index": 1, "name": "Menu", "file": "scenes/Menu.json" },
      { "index": 2, "name": "Loading", "file": "scenes/Loading.json" } ] })");
    Write("scenes/Boot.json", R"({ "objects": [ { "name": "Main Camera" } ] })");
    Write("scenes/Loading.json", R"({ "objects": [ { "name": "Canvas" } ] })");
    Write("notes/palette.json", R"({ "colours": [1, 2, 3] })");  // not a scene: skipped
  }
  void Write(const std::string& rel, const std::string& text) { tmp_.Write(rel, text); }
  testsupport::TempDir tmp_{"scene-check-test"};
  // Must stay declared after tmp_: members are initialised in the order of declaration, and this
  // one reads tmp_.path().
  const fs::path dir_ = tmp_.path();
};

TEST(SceneCheckTest, GameDataIsClean) {
  // A relative path, so the test has to be started from the folder that holds data.
  ProcessResult r = SceneCheck("data");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("clean"), std::string::npos) << r.out;
}

TEST_F(BrokenData, CleanFolderPassesAndOtherJsonIsSkipped) {
  Write("scenes/Menu.json", R"({ "objects": [ { "name": "Canvas", "children": [ { "name": "MainMenu" } ] } ] })");
  ProcessResult r = SceneCheck(dir_.string());
  EXPECT_EQ(r.code, 0) << r.out;
  // The one skipped file is notes/palette.json from SetUp, so another JSON file there that is
  // neither scene nor prefab would change the number.
  EXPECT_NE(r.out.find("1 other files skipped"), std::string::npos) << r.out;
}

TEST_F(BrokenData, FaultsNameFileAndPlace) {
  // Two faults in one scene, each placed by the object names from the root down, joined with
  // slashes. Both are expected from a single run, so the checker has to go on after the first.
  Write("scenes/Menu.json", R"({ "objects": [
    { "name": "Canvas", "children": [
      { "name": "MainMenu", "layer": 40 },
      { "name": "Play", "components": [ { "type": "NoSuchButton" } ] } ] } ] })");
  Write("prefabs/Crate.json", R"({ "name": "Crate", "children": [ { "name": "Lid", "scale": "big" } ] })");
  Write("scenes/Half.json", "{ \"objects\": [\n");
  ProcessResult r = SceneCheck(dir_.string());
  EXPECT_EQ(r.code, 2) << r.out;
  const char* faults[] = {
      "scenes/Menu.json: Canvas/MainMenu: layer:",
      "scenes/Menu.json: Canvas/Play: components[0]: unknown component type 'NoSuchButton'",
      "prefabs/Crate.json: Crate/Lid: scale: expected [x, y, z], got a string",
      "scenes/Half.json: line 2",
  };
  for (const char* f : faults) EXPECT_NE(r.out.find(f), std::string::npos) << f << "\nin:\n" << r.out;
}

TEST_F(BrokenData, BuildTableFaults) {
  // The second entry breaks three rules at once: its index and its name are both taken by the
  // first, and its file is not there. Indices 0, 0 and 3 leave a gap at 1. Loading is missed by
  // name although scenes/Loading.json is still on disk, because only the table counts here.
  Write("build.json", R"({ "scenes": [
    { "index": 0, "name": "Boot", "file": "scenes/Boot.json" },
    { "index": 0, "name": "Boot", "file": "scenes/Gone.json" },
    { "index": 3, "name": "Notes", "file": "notes/palette.json" },
    { "name": "Nameless" } ] })");
  ProcessResult r = SceneCheck(dir_.string());
  EXPECT_EQ(r.code, 2) << r.out;
  const char* faults[] = {
      "build.json: scenes[1].index: index 0 is taken by scenes[0]",
      "build.json: scenes[1].name: name \"Boot\" is taken by scenes[0]",
      "build.json: scenes[1].file: no such file: scenes/Gone.json",
      "build.json: scenes[2].file: notes/palette.json is not a scene",
      "build.json: scenes[3].index: expected a whole number",
      "build.json: scenes: no scene with build index 1",
      "build.json: scenes: no scene named \"Loading\"",
  };
  for (const char* f : faults) EXPECT_NE(r.out.find(f), std::string::npos) << f << "\nin:\n" << r.out;
}

// Each of these once ended scene-check by a signal (stack overflow) or std::terminate.
TEST_F(BrokenData, HostileFilesAreFaultsNotCrashes) {
  // The scene enters the loop at A, A holds B and B holds A again. The fault is expected at B, the
  // prefab whose child closes the loop.
  Write("scenes/Menu.json", R"({ "objects": [ { "name": "Holder", "children": [ { "prefab": "prefabs/A" } ] } ] })");
  Write("prefabs/A.json", R"({ "name": "A", "children": [ { "prefab": "prefabs/B" } ] })");
  Write("prefabs/B.json", R"({ "name": "B", "children": [ { "prefab": "prefabs/A" } ] })");
  Write("prefabs/Odd.json", R"({ "name": "Odd", "components": [ { "type": 5 } ] })");
  // Every opened bracket is closed again, so the text is valid JSON and its depth is all there is
  // to complain of: 12000 objects, each with an array inside, make 24000 levels on a single line.
  // The expected text stops before the column number, so the depth limit is not pinned.
  std::string deep = "{ \"objects\": [ ";
  for (int i = 0; i < 12000; ++i) deep += "{\"name\":\"n\",\"children\":[";
  for (int i = 0; i < 12000; ++i) deep += "]}";
  Write("scenes/Deep.json", deep + " ] }");
  ProcessResult r = SceneCheck(dir_.string());
  // Only the first 4000 characters go into a failure message, to keep it readable.
  EXPECT_EQ(r.code, 2) << r.out.substr(0, 4000);
  const char* faults[] = {
      "prefabs/B.json: B: prefab cycle: prefabs/A -> prefabs/B -> prefabs/A",
      "prefabs/Odd.json: Odd: components[0]: expected {\"type\": \"ComponentName\", ...}",
      "scenes/Deep.json: line 1, column ",
  };
  for (const char* f : faults) EXPECT_NE(r.out.find(f), std::string::npos) << f << "\nin:\n" << r.out.substr(0, 4000);
}

TEST(SceneCheckTest, MissingFolderIsAnError) {
  ProcessResult r = SceneCheck("/nonexistent/data");
  // The code is the same 2 as for faulty data, so only the message tells the two cases apart.
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find("is not a folder"), std::string::npos) << r.out;
}

}  // namespace
