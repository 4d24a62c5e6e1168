// The headless runner, driven through its library as truckgame-sim drives it.
#include "app/sim/Commands.h"
#include "app/sim/ScriptRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/prefs/PrefStore.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// A component with one field of each kind the runner reads and writes, and a few operations.
class SimProbe : public eng::Component {
 public:
  // These initial values are also expected results: the probe scene sets only target and targets,
  // so scripts first read 3, 0.1, False and "start" from here.
  int count = 3;
  float speed = 0.1f;
  bool open = false;
  std::string label = "start";
  eng::Vec3 offset{1, 2, 3};
  eng::Ref<eng::GameObject> target;
  std::vector<eng::Ref<eng::GameObject>> targets;
  std::vector<float> weights{0.5f, 2.f};

  int lastArg = 0;
  // Registered as a field so that a script can see that a sent message arrived with its text.
  std::string lastMessage;
  // Takes an int, so a script's "call ... Add 1.5" is refused, while "Add 4" turns the initial 3
  // into 7.
  void Add(int n) { count += n; }
  void Shout(std::string s) { lastMessage = s; }
  // Takes an object, so the runner must turn a path argument such as Shed into the object it
  // names.
  void Point(eng::GameObject* g) { target = eng::Ref<eng::GameObject>(g); }
};

}  // namespace

// Scripts and scene files reach the probe by the names given here, so a member a test wants to use
// by name must be added to this chain.
ENG_REGISTER(SimProbe) {
  r.field("count", &SimProbe::count)
      .field("speed", &SimProbe::speed)
      .field("open", &SimProbe::open)
      .field("label", &SimProbe::label)
      .field("offset", &SimProbe::offset)
      .field("target", &SimProbe::target)
      .field("targets", &SimProbe::targets)
      .field("weights", &SimProbe::weights)
      .field("lastMessage", &SimProbe::lastMessage)
      .op("Add", &SimProbe::Add)
      .op("Shout", &SimProbe::Shout)
      .op("Point", &SimProbe::Point);
}

namespace {

// The code starts at -1, which no test expects, so it can't pass for a real 0, 1 or 2.
struct Outcome {
  int code = -1;
  std::string out, err;
};

// Runs the runner inside the test process, with string streams for its input and output. Engine
// state therefore outlives the call, which lets a test read eng::Time afterwards. The args hold
// options only, with no program name in front.
Outcome RunScript(const std::string& script, std::vector<std::string> args) {
  std::istringstream in(script);
  std::ostringstream out, err;
  Outcome r;
  r.code = sim::Main(args, in, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// A data folder of its own: a build table and the scenes given, removed afterwards.
class TempData {
 public:
  // The store goes back to memory before the folder holding its file is removed.
  ~TempData() { eng::PlayerPrefs::Open(":memory:"); }
  // Writing the same path again replaces the scene, which the broken-scene test uses to try two
  // faults in turn.
  void Write(const std::string& rel, const std::string& text) const { dir_.Write(rel, text); }
  std::string dir() const { return dir_.str(); }
  fs::path path(const std::string& rel) const { return dir_ / rel; }

 private:
  // Members are destroyed after the destructor's body, so the folder goes only once the store has
  // been reopened in memory.
  testsupport::TempDir dir_{"runner-test"};
};

// Broken is listed here, but SetUp writes no file for it; a test that loads it must write
// scenes/Broken.json first. The index lets a script say "load 1" as well as "load Broken".
const char* kBuild = R"({ "scenes": [
  { "index": 0, "name": "Probe", "file": "scenes/Probe.json" },
  { "index": 1, "name": "Broken", "file": "scenes/Broken.json" } ] })";

// Rig/Arm/Hand holds the probe; "Hidden" is an inactive object deep under Shed.
const char* kProbeScene = R"({ "name": "Probe", "objects": [
  { "name": "Rig", "tag": "Player", "children": [
    { "name": "Arm", "children": [
      { "name": "Hand", "components": [
        { "type": "SimProbe", "target": "Shed/Door", "targets": ["Rig", "Shed/Door", null] } ] } ] } ] },
  { "name": "Shed", "children": [
    { "name": "Door", "position": [4, 0, 0] },
    { "name": "Box", "active": false, "children": [ { "name": "Hidden", "position": [0, 7, 0] } ] } ] } ] })";

// Each test gets a fresh fixture and so a data folder of its own; what one writes there is not
// seen by the next.
class RunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::SetLogEcho(false);
    data_.Write("build.json", kBuild);
    data_.Write("scenes/Probe.json", kProbeScene);
  }
  Outcome Probe(const std::string& body) { return RunScript("load Probe\n" + body, {"--data", data_.dir()}); }
  TempData data_;
};

// The placeholder menu from the game's own data: a stored key and a component field, set and read.
TEST(RunnerDataTest, MenuPlaceholderStoredKeyAndField) {
  // This test has no fixture to silence the log for it.
  eng::SetLogEcho(false);
  // The folder "data" is relative, so the test must run from the directory that holds it. Level10
  // must be absent though Level1 is set, which shows that keys match whole. The position is
  // expected without spaces after the commas, so vectors compare by value and not as text.
  Outcome r = RunScript(R"(# the menu placeholder
load Menu
scene
prefs set Level1 int 0
prefs set Sens float 0.5
expect prefs Level1 == 0
expect prefs Sens == 0.5
expect prefs Level10 == absent
set Main Camera:Transform.position (0, 2, -8)
frames 3
get Main Camera:Transform.position
expect Main Camera:Transform.position == (0,2,-8)
expect scene == 1
)",
                    {"--data", "data"});
  EXPECT_EQ(r.code, 0) << r.err;
  // The scene query prints the name and then the build index.
  EXPECT_NE(r.out.find("scene = Menu 1"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Main Camera:Transform.position = (0, 2, -8)"), std::string::npos) << r.out;
}

// A failed expect is a result, not a script error: the run goes on and ends with 1, where a faulty
// script stops with 2.
TEST_F(RunnerTest, FailedExpectGivesOneWithLineAndBothValuesAndGoesOn) {
  Outcome r = Probe(R"(expect Hand:SimProbe.count == 3
expect Hand:SimProbe.count == 4
expect Hand:SimProbe.offset ~= (1, 2, 3.5)
expect Hand:SimProbe.count == 3
)");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("line 3: expect failed: Hand:SimProbe.count is 3, expected == 4"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("line 4: expect failed: Hand:SimProbe.offset is (1, 2, 3), expected ~= (1, 2, 3.5)"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("line 2:"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("line 5:"), std::string::npos) << r.err;
}

TEST_F(RunnerTest, ScriptErrorsGiveTwoNamingTheLineAndStop) {
  struct Case {
    const char* script;
    const char* message;
  };
  const Case cases[] = {
      {"frames 1\njump 3\nexpect scene == 99\n", "line 3: unknown command 'jump'"},
      {"get Hand:SimProbe.nothing\n", "line 2: SimProbe has no field nothing"},
      {"get Nowhere:SimProbe.count\n", "line 2: no object at Nowhere"},
      {"get Hand:NoSuchType.count\n", "line 2: no component type named NoSuchType"},
      {"set Hand:SimProbe.count \"many\"\n", "line 2: SimProbe.count: expected a whole number"},
      {"set Hand:SimProbe.count many\n", "line 2: 'many' is not a value"},
      {"call Hand:SimProbe.Add\n", "line 2: SimProbe.Add needs an argument"},
      {"call Hand:SimProbe.Add 1.5\n", "line 2: expected a whole number, got 1.5"},
      {"get Hand:SimProbe.targets[3]\n", "past the end (3 elements)"},
      {"get Hand:SimProbe.targets[2]:SimProbe.count\n", "the reference SimProbe.targets[2] of Rig/Arm/Hand is None"},
      {"frames -1\n", "line 2: expected frames <n>"},
      {"prefs set K int 1.5\n", "line 2: prefs set: '1.5' is not a 32-bit whole number"},
      {"expect prefs K\n", "line 2: expected expect <query> <op> <value>"},
      {"set Hand:SimProbe.label \"unclosed\n", "line 2: unclosed quote"},
      {"autopilot maybe\n", "line 2: expected autopilot <on|off>"},
      {"set Hand:Transform.lossyScale (1, 1, 1)\n", "line 2: Transform.lossyScale is read-only"},
      {"set Hand:SimProbe.speed (1, 2)\n", "line 2: SimProbe.speed: expected a finite number"},
      {"get #Player/Leg:Transform.position\n", "line 2: no object at #Player/Leg (under Rig)"},
      {"help me\n", "line 2: help takes nothing more"},
      // Past a float's range: strtod reads these as finite, a float field would hold infinity.
      {"set Hand:SimProbe.offset (1e39, 0, 0)\n", "line 2: 1e39 is beyond a float's range"},
      {"frames 10 1e39\n", "line 2: 1e39 is beyond a float's range"},
      {"frames 1\nexpect Hand:SimProbe.speed < -4e38\n", "line 3: -4e38 is beyond a float's range"},
  };
  for (const Case& c : cases) {
    Outcome r = Probe(c.script);
    EXPECT_EQ(r.code, 2) << c.script;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.script << "\n" << r.err;
    // In the first case "expect scene == 99" follows the unknown command and would fail if it ran,
    // so silence shows that the script stopped. In the last case 0.1 < -4e38 is false, so silence
    // shows that the number was refused before any comparison.
    EXPECT_EQ(r.err.find("expect failed"), std::string::npos) << "ran past the error: " << r.err;
  }
}

TEST_F(RunnerTest, BrokenSceneFileGivesTwoWithFileAndPlace) {
  // Well-formed JSON with a value of the wrong type: the error can name the object's path and
  // field.
  data_.Write("scenes/Broken.json", R"({ "name": "Broken", "objects": [
    { "name": "Canvas", "children": [ { "name": "Gauge", "components": [ { "type": "SimProbe", "count": "lots" } ] } ] } ] })");
  Outcome r = RunScript("load Probe\nload Broken\nscene\n", {"--data", data_.dir()});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("scenes/Broken.json: Canvas/Gauge: SimProbe.count: expected a whole number"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("line 2: load: scene Broken"), std::string::npos) << r.err;

  data_.Write("scenes/Broken.json", "{ \"objects\": [ \n");
  // This time the scene is asked for by build index; the error still names its file.
  r = RunScript("load 1\n", {"--data", data_.dir()});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("scenes/Broken.json: line 2"), std::string::npos) << r.err;
}

TEST_F(RunnerTest, PathFormsResolve) {
  // Each pair: a path, and the object it must mean (its full path, as the runner prints it).
  Outcome r = Probe(R"(get Rig/Arm/Hand:SimProbe.target
get Hand:SimProbe.target
get #Player:Transform.position
get @SimProbe:SimProbe.count
get Hand:SimProbe.target:Transform.position
get Hand:SimProbe.targets[0]
get Hand:SimProbe.targets[1]:Transform.position
get Hand:SimProbe.targets
get Hidden:Transform.position
get #Player/Arm/Hand:SimProbe.count
active Hidden
active Shed/Box/Hidden
expect active Shed/Door == True
expect Hand:SimProbe.target == Shed/Door
expect Hand:SimProbe.target == "Door"
expect Hand:SimProbe.targets[2] == None
expect @SimProbe:SimProbe.target:Transform.position == (4, 0, 0)
)");
  EXPECT_EQ(r.code, 0) << r.err;
  // The path is echoed as the script typed it, while an object given as a value prints its full
  // path. Hidden reads as inactive though only its parent Box is switched off, so "active" takes
  // the ancestors into account. A null reference prints as None.
  const char* lines[] = {
      "Rig/Arm/Hand:SimProbe.target = Shed/Door\n",
      "Hand:SimProbe.target = Shed/Door\n",
      "#Player:Transform.position = (0, 0, 0)\n",
      "@SimProbe:SimProbe.count = 3\n",
      "Hand:SimProbe.target:Transform.position = (4, 0, 0)\n",
      "Hand:SimProbe.targets[0] = Rig\n",
      "Hand:SimProbe.targets[1]:Transform.position = (4, 0, 0)\n",
      "Hand:SimProbe.targets = [Rig, Shed/Door, None]\n",
      "Hidden:Transform.position = (0, 7, 0)\n",
      "#Player/Arm/Hand:SimProbe.count = 3\n",
      "Hidden active = False\n",
      "Shed/Box/Hidden active = False\n",
  };
  for (const char* l : lines) EXPECT_NE(r.out.find(l), std::string::npos) << l << "in:\n" << r.out;
}

TEST_F(RunnerTest, ValuesSetCallSendAndPrint) {
  // Later lines depend on earlier ones: count is 3 + 4 = 7 after Add, and Point replaces the
  // target Rig/Arm with Shed before the expect reads it. No float holds 12.9 exactly, yet the
  // comparison with the typed 12.9 must succeed.
  Outcome r = Probe(R"(get Hand:SimProbe.speed    # floats print shortest
get Hand:SimProbe.open
get Hand:SimProbe.label
get Hand:SimProbe.weights
set Hand:SimProbe.speed 12.9
set Hand:SimProbe.open True
set Hand:SimProbe.label "two words"
set Hand:SimProbe.offset (0.5,-1, 2)
set Hand:SimProbe.target Rig/Arm
set Hand:SimProbe.targets[2] Hidden
set Hand:SimProbe.weights[1] 7
call Hand:SimProbe.Add 4
call Hand:SimProbe.Point Shed
send Hand Shout "hello"
get Hand:SimProbe.speed
get Hand:SimProbe.open
get Hand:SimProbe.label
get Hand:SimProbe.offset
get Hand:SimProbe.weights
expect Hand:SimProbe.count == 7
expect Hand:SimProbe.count > 6.5
expect Hand:SimProbe.count <= 7
expect Hand:SimProbe.speed == 12.9
expect Hand:SimProbe.open == True
expect Hand:SimProbe.open != False
expect Hand:SimProbe.label == "two words"
expect Hand:SimProbe.offset == (0.5, -1, 2)
expect Hand:SimProbe.target == Shed
expect Hand:SimProbe.targets[2] == Shed/Box/Hidden
expect Hand:SimProbe.targets[0] == Rig
expect Hand:SimProbe.lastMessage == "hello"
set Hand:SimProbe.target None
expect Hand:SimProbe.target == None
)");
  EXPECT_EQ(r.code, 0) << r.err;
  // Holds values from before and after the sets: weights prints [0.5, 2] and then, with index 1
  // set to 7, [0.5, 7].
  const char* lines[] = {
      "Hand:SimProbe.speed = 0.1\n",
      "Hand:SimProbe.open = False\n",
      "Hand:SimProbe.label = \"start\"\n",
      "Hand:SimProbe.weights = [0.5, 2]\n",
      "Hand:SimProbe.speed = 12.9\n",
      "Hand:SimProbe.open = True\n",
      "Hand:SimProbe.label = \"two words\"\n",
      "Hand:SimProbe.offset = (0.5, -1, 2)\n",
      "Hand:SimProbe.weights = [0.5, 7]\n",
  };
  for (const char* l : lines) EXPECT_NE(r.out.find(l), std::string::npos) << l << "in:\n" << r.out;
}

TEST_F(RunnerTest, StoreIsTemporaryUnlessNamed) {
  // The store file lies in the fixture's folder, which is why TempData moves the store to memory
  // before that folder goes.
  fs::path file = data_.path("prefs.db");
  Outcome first = RunScript("prefs set Level3 int 2\nprefs set PPX float -1.25\n", {"--prefs", file.string()});
  // The second run reads what this one stored, so a failure here ends the test.
  ASSERT_EQ(first.code, 0) << first.err;
  Outcome again = RunScript("prefs get Level3\nprefs get PPX\nprefs has Level3\nexpect prefs Level3 == 2\n",
                        {"--prefs", file.string()});
  EXPECT_EQ(again.code, 0) << again.err;
  // One string for all three lines, so they must come in this order with nothing between them.
  EXPECT_NE(again.out.find("prefs Level3 = 2\nprefs PPX = -1.25\nprefs has Level3 = True\n"), std::string::npos)
      << again.out;
  // Without --prefs every run starts from an empty store of its own.
  Outcome fresh = RunScript("prefs set Level3 int 9\n", {});
  ASSERT_EQ(fresh.code, 0) << fresh.err;
  // Level3 must be absent although 2 went into the named file and 9 into the previous run's store:
  // neither may leak into a run without --prefs. The second half shows deleteall removing a key
  // that was just set.
  Outcome fresh2 = RunScript("expect prefs Level3 == absent\nprefs set A int 1\nprefs deleteall\nexpect prefs A == absent\n", {});
  EXPECT_EQ(fresh2.code, 0) << fresh2.err;
}

TEST_F(RunnerTest, FramesAdvanceTime) {
  // 1 s of 0.02 s frames is 50 frames (float noise in 0.02 must not add one), then 5 more.
  Outcome r = Probe("seconds 1 0.02\nframes 5 0.5\nscene\n");
  EXPECT_EQ(r.code, 0) << r.err;
  // 50 + 5 frames, counted exactly, so loading the scene must not add one. The values are read
  // straight from the engine, which still holds them after the script has ended.
  EXPECT_EQ(eng::Time::frameCount, 55);
  // 50 frames of 0.02 s and 5 of 0.5 s make 1 + 2.5 = 3.5; the tolerance takes up the rounding of
  // the many small steps.
  EXPECT_NEAR(eng::Time::unscaledTime, 3.5, 1e-4);
}

TEST(RunnerOptionsTest, BadOptionsAreRefused) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Arguments go straight to the runner with no shell between, so an empty string arrives as an
  // argument of its own.
  const Case cases[] = {
      {{"--seed", "x1"}, "--seed = x1"},
      {{"--data"}, "--data: 1 required"},
      {{"--frobnicate"}, "not expected: --frobnicate"},
      {{"a.sim", "b.sim"}, "not expected: b.sim"},
      {{"/nonexistent/script.sim"}, "/nonexistent/script.sim does not exist"},
      {{"--data", "/nonexistent/data"}, "Directory does not exist: /nonexistent/data"},
      // An empty store name would quietly mean the default store; an empty language, the platform's.
      {{"--prefs", ""}, "--prefs: needs a value"},
      {{"--lang", ""}, "--lang: needs a value"},
      // A folder reads as an empty script that passes, /dev/zero as one endless line.
      {{"/tmp"}, "/tmp is not a regular file"},
      {{"/dev/zero"}, "/dev/zero is not a regular file"},
  };
  for (const Case& c : cases) {
    // The script is empty, so status 2 can come only from the options.
    Outcome r = RunScript("", c.args);
    EXPECT_EQ(r.code, 2) << c.args.front();
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST_F(RunnerTest, HelpListsEveryCommandOfTheTable) {
  Outcome r = Probe("help\n");
  EXPECT_EQ(r.code, 0) << r.err;
  // Goes through the runner's own command table, so a new command is covered without touching this
  // test. Its usage text must appear in the help word for word.
  for (const sim::Command& c : sim::Commands())
    EXPECT_NE(r.out.find(std::string(c.usage)), std::string::npos) << c.name << " missing from\n" << r.out;
}

TEST(RunnerOptionsTest, HelpListsEveryOptionAndExitsZero) {
  Outcome r = RunScript("", {"--help"});
  EXPECT_EQ(r.code, 0) << r.err;
  // Unlike the commands, these names are written out by hand, so a new option has to be added here
  // to be checked. The last one, "script", is the positional argument.
  for (const char* option : {"--data", "--prefs", "--seed", "--lang", "--verbose", "script"})
    EXPECT_NE(r.out.find(option), std::string::npos) << option << " missing from\n" << r.out;
}

}  // namespace
