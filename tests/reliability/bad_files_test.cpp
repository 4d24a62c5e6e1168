// Damaged data files: every file under data/ cut short at several points and with bytes flipped
// (seeded, so a failure repeats), loaded the way the game loads it through the headless runner.
// The game must name the file and the fault in its log and refuse that scene or asset, and must
// never crash or trip a sanitizer. A store replaced by garbage is moved aside and replaced.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/sim/ScriptRunner.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "engine/res/Resources.h"
#include "engine/res/SceneFile.h"
#include "engine/services/ServiceSettings.h"
#include "game/ground/TRK_GroundMaterials.h"
#include "game/story/Lang.h"
#include "game/common/TRK_Settings.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void WriteBytes(const fs::path& p, const std::string& b) {
  std::ofstream(p, std::ios::binary | std::ios::trunc).write(b.data(), static_cast<std::streamsize>(b.size()));
}

// FNV-1a, so the seeds do not depend on the standard library's hash.
uint32_t Fnv(const std::string& s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

struct Variant {
  std::string what;
  std::string bytes;
  bool cut = false;  // cut short inside the document: it can no longer parse
};

// Cuts at the start, a third, two thirds and just before the last closing character, and four
// seeded sets of one to eight flipped bytes.
std::vector<Variant> Damaged(const std::string& name, const std::string& good) {
  std::vector<Variant> v;
  const size_t last = good.find_last_not_of(" \t\r\n");
  for (size_t at : {size_t{0}, good.size() / 3, 2 * good.size() / 3, last})
    v.push_back({"cut at byte " + std::to_string(at), good.substr(0, at), true});
  for (uint32_t k = 0; k < 4; ++k) {
    std::mt19937 rng(Fnv(name) + k);
    Variant f{"flipped (seed " + std::to_string(k) + "): bytes", good};
    const int n = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < n; ++i) {
      const size_t at = rng() % good.size();
      f.bytes[at] = static_cast<char>(f.bytes[at] ^ static_cast<char>(1 + rng() % 255));
      f.what += " " + std::to_string(at);
    }
    v.push_back(std::move(f));
  }
  return v;
}

struct Outcome {
  int code = -1;
  std::string text;  // results and log, then faults
};

// A copy of data/ (sounds, textures and fonts linked, not copied) where one file at a time is
// damaged and put back.
class BadFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::SetLogEcho(false);
    std::string tmpl = (fs::temp_directory_path() / "bad-files-XXXXXX").string();
    root_ = mkdtemp(tmpl.data());
    data_ = root_ / "data";
    fs::create_directories(data_);
    for (const auto& e : fs::directory_iterator("data")) {
      const fs::path to = data_ / e.path().filename();
      if (e.is_directory() && (e.path().filename() == "sounds" || e.path().filename() == "textures" ||
                               e.path().filename() == "fonts"))
        fs::create_directory_symlink(fs::absolute(e.path()), to);
      else
        fs::copy(e.path(), to, fs::copy_options::recursive);
    }
  }
  void TearDown() override {
    eng::PlayerPrefs::Open(":memory:");
    eng::services::ServiceSettings::Reload();
    TRK_Settings::ResetInstance();
    TRK_GroundMaterials::ResetInstance();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Runs a script in the headless game on the copy; the store is fresh unless given.
  Outcome Play(const std::string& script, const std::string& prefs = "") {
    eng::services::ServiceSettings::Reload();
    TRK_Settings::ResetInstance();
    TRK_GroundMaterials::ResetInstance();
    const fs::path store = prefs.empty() ? root_ / "prefs.db" : fs::path(prefs);
    if (prefs.empty()) fs::remove(store);
    std::ostringstream out, err;
    sim::ScriptRunner runner(out, err);
    sim::Options o;
    o.dataDir = data_.string();
    o.prefsPath = store.string();
    if (!runner.Setup(o)) return {-1, err.str()};
    Outcome r;
    r.code = runner.RunText(script);
    r.text = out.str() + err.str();
    return r;
  }

  // The same in a truckgame-sim process of its own: for what the game keeps for the whole process
  // once read (the vehicle package's settings and ground assets, meshes). A crash shows as the
  // signal that ended the child.
  Outcome PlayInChild(const std::string& script) {
    const fs::path scriptFile = root_ / "child.sim", outFile = root_ / "child.out", store = root_ / "child.db";
    { std::ofstream(scriptFile) << script; }
    fs::remove(store);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    std::vector<std::string> args = {SIM_BIN, "--data", data_.string(), "--prefs", store.string(), scriptFile.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    Outcome r;
    const int rc = posix_spawn(&pid, SIM_BIN, &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return {-1, "cannot start " + std::string(SIM_BIN)};
    int status = 0;
    waitpid(pid, &status, 0);
    r.text = ReadBytes(outFile);
    if (WIFEXITED(status)) r.code = WEXITSTATUS(status);
    else r.text += "\nended by signal " + std::to_string(WTERMSIG(status));
    return r;
  }

  // Every damaged form of data/<rel>, one after another, through check(variant).
  template <class Check> void ForEachDamaged(const std::string& rel, Check check) {
    const fs::path file = data_ / rel;
    const std::string good = ReadBytes(file);
    ASSERT_FALSE(good.empty()) << rel;
    for (const Variant& v : Damaged(rel, good)) {
      SCOPED_TRACE(rel + " " + v.what);
      WriteBytes(file, v.bytes);
      check(v);
      if (HasFatalFailure()) break;
    }
    WriteBytes(file, good);
  }

  std::vector<std::string> Files(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(data_ / folder))
      if (e.path().extension() == ".json") out.push_back(folder + "/" + e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path root_, data_;
};

bool Names(const Outcome& r, const std::string& what) { return r.text.find(what) != std::string::npos; }

TEST_F(BadFilesTest, DamagedSceneIsRefusedWithFileAndPlaceAndTheGameStaysUp) {
  // Every scene of the build table, levels added later included.
  ASSERT_EQ(Play("scene\n").code, sim::kAllHeld);
  const std::vector<eng::res::BuildEntry> scenes = eng::res::BuildTable();
  ASSERT_FALSE(scenes.empty());
  for (const eng::res::BuildEntry& e : scenes) {
    if (!fs::exists(data_ / e.file)) continue;
    ForEachDamaged(e.file, [&](const Variant& v) {
      Outcome r = Play("load " + e.name + "\nframes 3\nscene\nlog\n");
      if (v.cut) {
        EXPECT_EQ(r.code, sim::kScriptError) << r.text;
      } else {
        EXPECT_TRUE(r.code == sim::kAllHeld || r.code == sim::kScriptError) << r.text;
      }
      // A refusal names the file with the place and reason ("scenes/Menu.json: line 3, ...").
      if (r.code == sim::kScriptError) {
        EXPECT_TRUE(Names(r, e.file + ":")) << r.text;
      }
    });
  }
}

TEST_F(BadFilesTest, DamagedPrefabIsRefusedWhereItIsPlaced) {
  for (const std::string& rel : Files("prefabs")) {
    const std::string path = rel.substr(0, rel.size() - 5);
    ForEachDamaged(rel, [&](const Variant& v) {
      ASSERT_EQ(Play("scene\n").code, sim::kAllHeld);  // the engine is set up on the copy
      eng::TakeLogLines();
      eng::GameObject* go = eng::res::InstantiatePrefab(path);
      std::string log;
      for (auto& l : eng::TakeLogLines()) log += l + "\n";
      if (v.cut) {
        EXPECT_EQ(go, nullptr);
      }
      if (!go) {
        EXPECT_NE(log.find(rel + ":"), std::string::npos) << log;
      }
    });
  }
}

// The vehicle package reads its settings asset once per process (as designed), so each damaged
// copy gets a game process of its own.
TEST_F(BadFilesTest, DamagedDesignerAssetFallsBackToDefaultsAndTheLevelStillLoads) {
  for (const std::string& rel : Files("TRKAssets")) {
    ForEachDamaged(rel, [&](const Variant& v) {
      Outcome r = PlayInChild("load Level1\nframes 3\nlog\n");
      EXPECT_EQ(r.code, sim::kAllHeld) << r.text;
      if (v.cut) {
        EXPECT_TRUE(Names(r, rel + ":")) << r.text;
      }
    });
  }
}

// Meshes are cached for the process too. A damaged mesh is named in the log; the scene that uses
// it is refused or goes on without that mesh, and the game stays up.
TEST_F(BadFilesTest, DamagedMeshIsNamedAndTheGameStaysUp) {
  for (const std::string& rel : Files("meshes")) {
    ForEachDamaged(rel, [&](const Variant& v) {
      Outcome r = PlayInChild("load MudTest\nframes 3\nlog\n");
      EXPECT_TRUE(r.code == sim::kAllHeld || r.code == sim::kScriptError) << r.text;
      if (v.cut) {
        EXPECT_TRUE(Names(r, rel.substr(0, rel.size() - 5))) << r.text;
      }
    });
  }
}

TEST_F(BadFilesTest, DamagedLanguageTableIsDroppedWithAReason) {
  ForEachDamaged("lang.xml", [&](const Variant& v) {
    ASSERT_EQ(Play("scene\n").code, sim::kAllHeld);
    eng::TakeLogLines();
    Lang table("", "English", false);
    std::string log;
    for (auto& l : eng::TakeLogLines()) log += l + "\n";
    if (v.cut) {
      EXPECT_FALSE(table.ok());
    }
    if (!table.ok()) {
      EXPECT_TRUE(table.Strings.empty());
      EXPECT_NE(log.find("lang: "), std::string::npos) << log;
    }
  });
}

TEST_F(BadFilesTest, DamagedBuildTableRefusesTheScenesItCannotName) {
  ForEachDamaged("build.json", [&](const Variant& v) {
    Outcome r = Play("load 1\nframes 3\nlog\n");
    if (v.cut) {
      EXPECT_EQ(r.code, sim::kScriptError);
      EXPECT_TRUE(Names(r, "build.json:")) << r.text;
    }
    EXPECT_TRUE(r.code == sim::kAllHeld || r.code == sim::kScriptError) << r.text;
  });
}

// An entry whose key was damaged ("index" -> "indfx") once read a missing key of a const JSON
// object, which the JSON library leaves undefined; the entry is now skipped with a reason.
TEST_F(BadFilesTest, BuildTableEntryWithADamagedKeyIsSkippedWithAReason) {
  WriteBytes(data_ / "build.json", R"({ "scenes": [
    { "indfx": 0, "name": "Boot", "file": "scenes/Boot.json" },
    { "index": 1, "nme": "Menu", "file": "scenes/Menu.json" },
    { "index": 1, "name": "Menu", "fil": "scenes/Menu.json" },
    { "index": 99, "name": "Loading", "file": "scenes/Loading.json" } ] })");
  Outcome r = Play("load Loading\nscene\nlog\n");
  EXPECT_EQ(r.code, sim::kAllHeld) << r.text;
  EXPECT_TRUE(Names(r, "build.json: scenes[0]: expected")) << r.text;
  EXPECT_TRUE(Names(r, "build.json: scenes[2]: expected")) << r.text;
  EXPECT_EQ(Play("load Menu\n").code, sim::kScriptError);
}

TEST_F(BadFilesTest, DamagedServiceSettingsKeepDefaultsAndTheBootGoesOn) {
  ForEachDamaged("services.json", [&](const Variant& v) {
    Outcome r = Play("load 0\nframes 30\nlog\n");
    EXPECT_EQ(r.code, sim::kAllHeld) << r.text;
    if (v.cut && !v.bytes.empty()) {
      EXPECT_TRUE(Names(r, "services.json: ")) << r.text;
    }
  });
}

TEST_F(BadFilesTest, GarbageStoreIsMovedAsideAndTheGameStartsAFreshOne) {
  const fs::path store = root_ / "player.db";
  std::mt19937 rng(7);
  std::string garbage(16384, '\0');
  for (char& c : garbage) c = static_cast<char>(rng());
  WriteBytes(store, garbage);

  Outcome first = Play("load 0\nframes 5\nprefs set Level1 int 2\nexpect prefs Level1 == 2\nlog\n", store.string());
  ASSERT_EQ(first.code, sim::kAllHeld) << first.text;
  std::vector<fs::path> backups;
  for (const auto& e : fs::directory_iterator(root_))
    if (e.path().filename().string().rfind("player.db.corrupt-", 0) == 0) backups.push_back(e.path());
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(ReadBytes(backups[0]), garbage);
  EXPECT_TRUE(Names(first, backups[0].string())) << first.text;

  Outcome again = Play("expect prefs Level1 == 2\n", store.string());
  EXPECT_EQ(again.code, sim::kAllHeld) << again.text;
}

}  // namespace

namespace {

std::string NestedChildren(int levels) {
  std::string s = "{ \"objects\": [ ";
  for (int i = 0; i < levels; ++i) s += "{\"name\":\"n\",\"children\":[";
  for (int i = 0; i < levels; ++i) s += "]}";
  return s + " ] }";
}

// Files a hostile tester made: each once crashed or ate the process (unbounded recursion, a
// std::terminate, a read of /dev/zero). Each must be refused with the file and place named, in
// the runner and in a game process alike.
TEST_F(BadFilesTest, HostileScenesAreRefusedWithFileAndPlace) {
  WriteBytes(data_ / "prefabs/LoopSelf.json", R"({ "name": "LoopSelf", "children": [ { "prefab": "prefabs/LoopSelf" } ] })");
  WriteBytes(data_ / "prefabs/LoopA.json", R"({ "name": "A", "children": [ { "prefab": "prefabs/LoopB" } ] })");
  WriteBytes(data_ / "prefabs/LoopB.json", R"({ "name": "B", "children": [ { "prefab": "prefabs/LoopA" } ] })");
  struct Case {
    const char* what;
    std::string menu;  // scenes/Menu.json
    std::string named;
  } cases[] = {
      {"prefab containing itself", R"({ "objects": [ { "prefab": "prefabs/LoopSelf" } ] })",
       "prefabs/LoopSelf.json: LoopSelf: prefab cycle: prefabs/LoopSelf -> prefabs/LoopSelf"},
      {"prefab cycle through another", R"({ "objects": [ { "name": "Holder", "children": [ { "prefab": "prefabs/LoopA" } ] } ] })",
       "prefabs/LoopB.json: B: prefab cycle: prefabs/LoopA -> prefabs/LoopB -> prefabs/LoopA"},
      {"12000 levels of children", NestedChildren(12000), "scenes/Menu.json: line 1, column "},
      {"300 levels of children", NestedChildren(300), "objects nested deeper than 256 levels"},
      {"a component type that is a number", R"({ "objects": [ { "name": "Odd", "components": [ { "type": 5 } ] } ] })",
       "scenes/Menu.json: Odd: components[0]: expected {\"type\""},
      {"an id past 32 bits", R"({ "objects": [ { "name": "Big", "id": 4294967301 } ] })",
       "scenes/Menu.json: Big: id: expected a whole number"},
      {"a layer that wraps to 5", R"({ "objects": [ { "name": "Wrap", "layer": 4294967301 } ] })",
       "scenes/Menu.json: Wrap: layer: expected a whole number from 0 to 31"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(data_ / "scenes/Menu.json", c.menu);
    Outcome r = Play("load Menu\nframes 2\n");
    EXPECT_EQ(r.code, sim::kScriptError) << r.text;
    EXPECT_TRUE(Names(r, c.named)) << r.text.substr(0, 4000);
  }
  // Scene settings of the wrong type once ended the game in std::terminate when the scene came up;
  // the scene now loads with its defaults and the fault logged.
  WriteBytes(data_ / "scenes/Menu.json", R"({ "settings": { "fog": { "enabled": 5, "mode": 3 } }, "objects": [] })");
  Outcome fog = Play("load Menu\nframes 2\nlog\n");
  EXPECT_EQ(fog.code, sim::kAllHeld) << fog.text;
  EXPECT_TRUE(Names(fog, "settings.fog.enabled: expected true or false, got a whole number")) << fog.text;
  EXPECT_TRUE(Names(fog, "settings.fog.mode: \"(a whole number)\" is not linear")) << fog.text;
  // A game process: the deepest case and the cycle, where a crash would end it by a signal.
  WriteBytes(data_ / "scenes/Menu.json", NestedChildren(12000));
  Outcome deep = PlayInChild("load Menu\nframes 2\n");
  EXPECT_EQ(deep.code, sim::kScriptError) << deep.text.substr(0, 4000);
  EXPECT_TRUE(Names(deep, "nested deeper than 1000 levels")) << deep.text.substr(0, 4000);
  WriteBytes(data_ / "scenes/Menu.json", R"({ "objects": [ { "prefab": "prefabs/LoopA" } ] })");
  Outcome loop = PlayInChild("load Menu\nframes 2\n");
  EXPECT_EQ(loop.code, sim::kScriptError) << loop.text.substr(0, 4000);
  EXPECT_TRUE(Names(loop, "prefab cycle: prefabs/LoopA -> prefabs/LoopB -> prefabs/LoopA")) << loop.text;
}

// A build-table entry naming an endless file, a folder or a huge one: refused before reading.
TEST_F(BadFilesTest, DataFilesThatAreNotRegularOrTooLargeAreRefusedUnread) {
  const fs::path huge = data_ / "scenes/Huge.json";
  { std::ofstream(huge) << "{}"; }
  fs::resize_file(huge, eng::Resources::kMaxDataFileBytes + 1);  // sparse: no disk used
  fs::create_directories(data_ / "scenes/Folder.json");
  std::string table = ReadBytes(data_ / "build.json");
  const std::string menu = "\"scenes/Menu.json\"";
  const size_t at = table.find(menu);
  ASSERT_NE(at, std::string::npos);
  struct Case {
    std::string file, named;
  } cases[] = {
      {"/dev/zero", "/dev/zero: is not a regular file; refused"},
      {"scenes/Folder.json", "Folder.json: is not a regular file; refused"},
      {"scenes/Huge.json", "Huge.json: is 67108865 bytes, over the 67108864 a data file may have; refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string t = table;
    t.replace(at, menu.size(), "\"" + c.file + "\"");
    WriteBytes(data_ / "build.json", t);
    Outcome r = Play("load Menu\nlog\n");
    EXPECT_EQ(r.code, sim::kScriptError) << r.text;
    EXPECT_TRUE(Names(r, c.named)) << r.text;
  }
}

}  // namespace
