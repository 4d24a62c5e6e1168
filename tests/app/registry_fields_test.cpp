// Every field of every component in the game's data, reached through the registry's typed access:
// each one reads, and each writable one takes back the value it gave, unchanged. Fields the design
// names for run-time state and for references made at start are registered.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"
#include "engine/res/Resources.h"
#include "engine/res/SceneFile.h"

namespace fs = std::filesystem;
using eng::FieldValue;

namespace {

// Compares two values deeply, for the write-back checks. Kinds must agree first, so an Int 1 and a
// Float 1 differ; lists and structs then recurse element by element, in order.
bool Same(const FieldValue& a, const FieldValue& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case FieldValue::Kind::None: return true;
    case FieldValue::Kind::Bool: return a.b == b.b;
    case FieldValue::Kind::Int: return a.i == b.i;
    // NaN is unequal to itself, so without the second half a NaN that came back intact would count
    // as changed.
    case FieldValue::Kind::Float: return a.f == b.f || (std::isnan(a.f) && std::isnan(b.f));
    case FieldValue::Kind::String: return a.s == b.s;
    case FieldValue::Kind::Floats:
      // Sizes are compared first because the loop indexes both vectors by the length of a. The
      // tolerance grows with the value: 1e-5 for an element of 0, about 1e-3 for one of 99.
      if (a.floats.size() != b.floats.size()) return false;
      // Rotations come back through a normalisation: a few ulps are the same rotation.
      for (size_t i = 0; i < a.floats.size(); ++i)
        if (std::fabs(a.floats[i] - b.floats[i]) > 1e-5f * (1.f + std::fabs(a.floats[i]))) return false;
      return true;
    // References match by identity: the same object, not one with equal contents.
    case FieldValue::Kind::Ref: return a.ref.get() == b.ref.get();
    case FieldValue::Kind::List:
      if (a.items.size() != b.items.size()) return false;
      for (size_t i = 0; i < a.items.size(); ++i)
        if (!Same(a.items[i], b.items[i])) return false;
      return true;
    // A struct's fields must agree in order as well as in name and value.
    case FieldValue::Kind::Struct:
      if (a.fields.size() != b.fields.size()) return false;
      for (size_t i = 0; i < a.fields.size(); ++i)
        if (a.fields[i].name != b.fields[i].name || !Same(a.fields[i].value, b.fields[i].value)) return false;
      return true;
  }
  return false;
}

// Visits g before its children, depth first, whether or not an object is active, so switched-off
// parts of a scene are checked too.
void Walk(eng::GameObject* g, const std::function<void(eng::GameObject*)>& f) {
  f(g);
  for (eng::Transform* c : g->transform()->children()) Walk(c->gameObject(), f);
}

// Running totals, passed by reference through every CheckScene call of a test. A read-only field
// adds to fields alone, so written never exceeds fields.
struct Tally {
  int fields = 0, written = 0;
};

// Writes each writable field's own value back into the same component and reads it again.
// ASSERT_TRUE here sits in a lambda, so a missing getter ends the work on that one field and the
// walk goes on to the next.
void CheckScene(const eng::Scene& scene, const std::string& file, Tally& n) {
  for (eng::GameObject* root : scene.roots())
    Walk(root, [&](eng::GameObject* g) {
      for (auto& c : g->components()) {
        // Without type information there is no field list to go through, so such a component is
        // passed over and adds nothing to the tally.
        if (!c->type()) continue;
        c->type()->ForEachField([&](const eng::FieldInfo& f) {
          const std::string where = file + ": " + g->name + ": " + c->type()->name + "." + f.name;
          ASSERT_TRUE(f.get) << where;
          // Taken by value before the write, so the later comparison is with what the field held
          // at first.
          const FieldValue v = f.get(c.get());
          ++n.fields;
          if (!f.writable()) return;
          std::string error;
          EXPECT_TRUE(f.set(c.get(), v, error)) << where << ": " << error;
          // The field is read afresh: a setter that returns true but drops or alters the value
          // fails here.
          EXPECT_TRUE(Same(f.get(c.get()), v)) << where << " changed when written back";
          ++n.written;
        });
      }
    });
}

class RegistryFieldsTest : public ::testing::Test {
 protected:
  // The data folder is named before the cache is cleared and the build table reloaded, so neither
  // step runs with an earlier test's folder in place.
  void SetUp() override {
    eng::Engine::Reset();
    eng::Resources::SetDataDir(TRUCK_DATA_DIR);
    eng::Resources::ClearCache();
    eng::res::ReloadBuildTable();
  }
};

TEST_F(RegistryFieldsTest, EveryFieldOfEveryComponentInTheDataReadsAndWritesBack) {
  Tally n;
  int files = 0;
  for (const eng::res::BuildEntry& entry : eng::res::BuildTable()) {
    std::vector<std::string> errors;
    std::unique_ptr<eng::Scene> scene = eng::res::BuildSceneNow(entry, errors);
    // The ternary matters: front() on an empty vector is undefined, and a build may fail with no
    // message. ASSERT also stops the test before the null scene is dereferenced.
    ASSERT_TRUE(scene) << entry.file << ": " << (errors.empty() ? "" : errors.front());
    CheckScene(*scene, entry.file, n);
    ++files;
  }
  for (const auto& p : fs::directory_iterator(fs::path(TRUCK_DATA_DIR) / "prefabs")) {
    if (p.path().extension() != ".json") continue;
    // References leave out the extension: a file prefabs/Crate.json becomes "prefabs/Crate". A
    // prefab is no scene by itself, so the text below wraps it in a scene of one object named P.
    const std::string rel = "prefabs/" + p.path().stem().string();
    std::vector<std::string> errors;
    auto scene = eng::res::BuildSceneFromText(R"({ "objects": [ { "name": "P", "prefab": ")" + rel + R"(" } ] })",
                                              rel, errors);
    ASSERT_TRUE(scene) << rel << ": " << (errors.empty() ? "" : errors.front());
    CheckScene(*scene, rel, n);
    ++files;
  }
  // Scenes and prefabs count together. The floor keeps an empty folder or table from passing with
  // nothing checked.
  EXPECT_GE(files, 15);
  // Thousands of fields across the scenes: a walk that saw few would have missed the data.
  EXPECT_GT(n.fields, 5000);
  // Has its own floor, since fields that all turned read-only would still satisfy the count of
  // reads.
  EXPECT_GT(n.written, 3000);
}

TEST_F(RegistryFieldsTest, StateAndStartReferencesAreRegisteredAndStateIsReadOnly) {
  struct Want {
    const char* type;
    const char* field;
    bool writable;
  };
  // Names are looked up exactly as spelt here, so a field registered under another spelling needs
  // its row changed too.
  const Want wants[] = {
      {"RPMCanvas", "headMultipler", true},
      {"RPMCanvas", "fano", true},
      {"RPMCanvas", "temper", true},
      {"RPMCanvas", "myc", true},
      {"TRK_CarControllerV3", "dangerText", true},
      {"TRK_CarControllerV3", "frontSlip", false},
      {"TRK_WheelCollider", "wheelSlipAmountForward", false},
      {"TRK_WheelCollider", "wheelSlipAmountSideways", false},
      {"TRK_WheelCollider", "inmud", false},
      {"TRK_WheelCollider", "MudRadius", false},
      {"TRK_WheelCollider", "carController", true},
      {"MenuShaker", "mh", false},
      {"MenuShaker", "shake", false},
      {"WaitBar", "timer", false},
      {"TRK_CarControllerV3", "TRKSettingsInstance", true},
      {"TRK_WheelCollider", "TRKSettingsInstance", true},
      {"TRK_WheelCollider", "TRKGroundMaterialsInstance", true},
      {"TRK_MobileButtons", "TRKSettingsInstance", true},
      {"CamCaster", "hit", false},
      {"Transform", "position", true},
      {"Transform", "lossyScale", false},
  };
  for (const Want& w : wants) {
    const eng::TypeInfo* t = eng::TypeRegistry::Find(w.type);
    ASSERT_NE(t, nullptr) << w.type;
    const eng::FieldInfo* f = t->FindField(w.field);
    ASSERT_NE(f, nullptr) << w.type << "." << w.field;
    EXPECT_EQ(f->writable(), w.writable) << w.type << "." << w.field;
    // The rule runs one way: a read-only field must be marked runTime, while nothing is asked of a
    // writable one.
    if (!w.writable) EXPECT_TRUE(f->runTime) << w.type << "." << w.field << " is state, not file data";
  }
}

// The designer assets (data/TRKAssets/<Type>.json): every field of each reads and takes back what
// it gave, and a component names the shared asset by its resource path.
TEST_F(RegistryFieldsTest, DesignerAssetsAreWalkedAndNamedByTheirPath) {
  int assets = 0, fields = 0;
  for (const auto& p : fs::directory_iterator(fs::path(TRUCK_DATA_DIR) / "TRKAssets")) {
    if (p.path().extension() != ".json") continue;
    // The file name supplies both the type and the path: TRK_Settings.json must hold a
    // TRK_Settings and is loaded as "TRKAssets/TRK_Settings".
    const std::string type = p.path().stem().string(), path = "TRKAssets/" + type;
    const eng::TypeInfo* t = eng::TypeRegistry::Find(type);
    ASSERT_NE(t, nullptr) << path << ": no registered type " << type;
    // The pointer is untyped, so the fields read below must come from the same type information t
    // that loaded it.
    std::shared_ptr<void> asset = eng::Resources::LoadAsset(path, *t);
    ASSERT_TRUE(asset) << path;
    EXPECT_EQ(eng::Resources::AssetPathOf(asset.get()), path);
    t->ForEachField([&](const eng::FieldInfo& f) {
      const FieldValue v = f.get(asset.get());
      ++fields;
      if (!f.writable()) return;
      std::string error;
      EXPECT_TRUE(f.set(asset.get(), v, error)) << path << "." << f.name << ": " << error;
      EXPECT_TRUE(Same(f.get(asset.get()), v)) << path << "." << f.name << " changed when written back";
    });
    ++assets;
  }
  // An exact count: adding or removing an asset file means changing this number.
  EXPECT_EQ(assets, 2);
  EXPECT_GT(fields, 40);

  // A wheel's settings: set by path, read back as the path, the very asset every other user has.
  eng::GameObject* g = eng::GameObject::Create("Holder");
  eng::Component* wheel = g->AddComponent("TRK_WheelCollider");
  ASSERT_TRUE(wheel);
  const eng::FieldInfo* f = wheel->type()->FindField("TRKSettingsInstance");
  ASSERT_TRUE(f);
  std::string error;
  // The setter takes the path as a string and finds the asset itself; the field then reads back as
  // a String, not a Ref.
  ASSERT_TRUE(f->set(wheel, FieldValue::OfString("TRKAssets/TRK_Settings"), error)) << error;
  const FieldValue back = f->get(wheel);
  EXPECT_EQ(back.kind, FieldValue::Kind::String);
  EXPECT_EQ(back.s, "TRKAssets/TRK_Settings");
  // An unknown path must be refused with its name in the error, and the asset set above must stay
  // in place.
  EXPECT_FALSE(f->set(wheel, FieldValue::OfString("TRKAssets/NoSuchSettings"), error));
  EXPECT_NE(error.find("TRKAssets/NoSuchSettings"), std::string::npos) << error;
  EXPECT_EQ(f->get(wheel).s, "TRKAssets/TRK_Settings") << "a refused write keeps the asset";
}

}  // namespace
