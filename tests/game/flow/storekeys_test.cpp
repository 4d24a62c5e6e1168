// The store's own key names, and the data check that keeps trailer names clear of them.
#include "tests/game/flow/FlowFixture.h"

#include "game/common/StoreKeys.h"
#include "game/flow/TrailerNameCheck.h"

namespace flowtest {
namespace {

TEST(StoreKeys, CompositeKeysAppendTheWholeDecimalNumber) {
  EXPECT_EQ(game::keys::LevelKey(1), "Level1");
  // Two digits show that the number is written out in full: 10 gives "Level10", not "Level1" plus
  // something cut off.
  EXPECT_EQ(game::keys::LevelKey(10), "Level10");
  EXPECT_EQ(game::keys::With(game::keys::TPX, 0), "TPX0");
}

TEST(StoreKeys, NamesOfTheGamesOwnKeys) {
  for (const char* k : {"Level1", "Level12", "Stage", "LoadLevel", "PlayedLastlevel", "Money", "CheckPoint", "PPX",
                        "PRZ", "TPX0", "TRZ13", "Vlm", "Vbr", "Qlty", "Steer", "Sens", "InAd", "Rater", "neverrate",
                        "gameOpenCounter"})
    EXPECT_TRUE(game::keys::IsStoreKeyName(k)) << k;
  // Near misses that must stay free for trailers: a prefix with no number, a leading zero, a sign,
  // letters after the prefix, the wrong case, and a number after a key that takes none.
  for (const char* k : {"", "Trailer", "Trailer1", "Level", "Level01", "Level-1", "LevelX", "TPX", "TPXa", "money",
                        "PPX0", "Stage1"})
    EXPECT_FALSE(game::keys::IsStoreKeyName(k)) << k;
}

using TrailerNameCheck = FlowTest;

TEST_F(TrailerNameCheck, WarnsForTrailersNamedLikeStoreKeysAlsoThroughPrefabs) {
  WriteFile(std::filesystem::path(TestDataDir()) / "prefabs/flow_test_trailer.json",
            R"({"name": "Trailer", "components": [{"type": "TRK_TruckTrailer"}]})");
  // Two of the five children should warn: Money directly, and Level2, whose trailer component
  // comes only from the prefab. Stage is a key name but has no trailer component, while Trailer1
  // and the last child, left with the prefab's own name, match no key.
  const auto doc = eng::json::parse(R"({"name": "L", "objects": [
    {"name": "Truck", "children": [
      {"name": "Money", "components": [{"type": "TRK_TruckTrailer"}]},
      {"name": "Trailer1", "components": [{"type": "TRK_TruckTrailer"}]},
      {"name": "Stage", "components": [{"type": "BoxCollider"}]},
      {"prefab": "prefabs/flow_test_trailer", "name": "Level2"},
      {"prefab": "prefabs/flow_test_trailer"}]}]})");
  const auto warnings = flow::TrailerNameWarnings(doc, "scenes/L.json");
  ASSERT_EQ(warnings.size(), 2u);
  // Searching backwards from position 0 can only match at the very start, so this is a prefix
  // test.
  EXPECT_EQ(warnings[0].rfind("scenes/L.json: Truck/Money: trailer named \"Money\"", 0), 0u) << warnings[0];
  EXPECT_NE(warnings[1].find("Truck/Level2"), std::string::npos) << warnings[1];
}

}  // namespace
}  // namespace flowtest
