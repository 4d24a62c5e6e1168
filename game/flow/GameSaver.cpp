#include "game/flow/GameSaver.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Terrain.h"
#include "engine/prefs/PrefStore.h"
#include "game/common/Tags.h"
#include "game/common/ControlBindings.h"
#include "game/common/StoreKeys.h"
#include "game/vehicle/TRK_TruckTrailer.h"

namespace PlayerPrefs = eng::PlayerPrefs;
namespace keys = game::keys;

ENG_REGISTER(GameSaver) {
  r.field("SavePos", &GameSaver::SavePos)
      .field("SaveAngle", &GameSaver::SaveAngle)
      .field("Player", &GameSaver::Player)
      .field("timer", &GameSaver::timer)
      .field("savetimer", &GameSaver::savetimer)
      .field("CanSave", &GameSaver::CanSave)
      .field("stored", &GameSaver::stored)
      .field("myTrailers", &GameSaver::myTrailers)
      .field("names", &GameSaver::names)
      .field("posx", &GameSaver::posx)
      .field("posy", &GameSaver::posy)
      .field("posz", &GameSaver::posz)
      .field("rotx", &GameSaver::rotx)
      .field("roty", &GameSaver::roty)
      .field("rotz", &GameSaver::rotz)
      .op("LoadPlayer", &GameSaver::LoadPlayer)
      .op("StoreTransform", &GameSaver::StoreTransform)
      .op("TrySave", &GameSaver::TrySave);
}

namespace {

constexpr float kWaitSeconds = 30.f;   // after the level start or a commit
constexpr float kHoldSeconds = 15.f;   // between distance tests of one candidate
constexpr float kMoveMetres = 5.f;     // the truck must be this far away from the candidate

// A trailer named like one of the game's own keys would overwrite real progress or settings with
// its index (or be restored from them), so such a trailer is left out of the checkpoint.
bool UsableTrailerName(const std::string& name) {
  if (!game::keys::IsStoreKeyName(name)) return true;
  eng::Debug::LogWarning("GameSaver: trailer \"", name,
                         "\" has the name of a stored setting or progress key; it is not checkpointed");
  return false;
}

// A stored checkpoint is used only when it could have been taken in this level: the store may hold
// NaN, infinities or values typed in by hand.
constexpr float kMaxUnderGround = 1.5f;     // m a truck's origin may sit under the terrain (ruts, mud)
constexpr float kMaxOverTerrain = 100.f;    // m over the terrain's top
constexpr float kMaxTrailerOffset = 50.f;   // m from the truck (trailer poses are local to it)
constexpr float kMaxAngle = 720.f;          // degrees; Euler angles are stored in 0..360

std::string Describe(const char* name, float v) { return std::string(name) + "=" + eng::ToString(v); }

// Why the truck's stored pose cannot be used, or "" when it can.
std::string PoseFault(const eng::Vec3& p, const eng::Vec3& e) {
  const float all[] = {p.x, p.y, p.z, e.x, e.y, e.z};
  for (float v : all)
    if (!std::isfinite(v)) return "a value is not a finite number";
  if (std::fabs(e.x) > kMaxAngle || std::fabs(e.y) > kMaxAngle || std::fabs(e.z) > kMaxAngle)
    return "an angle is out of range";
  const auto& terrains = eng::Terrain::activeTerrains();
  if (terrains.empty()) return std::fabs(p.x) > 1e5f || std::fabs(p.y) > 1e5f || std::fabs(p.z) > 1e5f ? "too far out" : "";
  for (const eng::Terrain* t : terrains) {
    const eng::Vec3 o = t->transform()->position();
    if (p.x < o.x || p.x > o.x + t->size.x || p.z < o.z || p.z > o.z + t->size.z) continue;
    const float ground = o.y + t->SampleHeight(p);
    if (p.y < ground - kMaxUnderGround) return "under the ground (" + eng::ToString(ground) + " m there)";
    if (p.y > o.y + t->size.y + kMaxOverTerrain) return "high over the terrain";
    return "";
  }
  return "outside the level's terrain";
}

std::string TrailerFault(const eng::Vec3& p, const eng::Vec3& e) {
  const float all[] = {p.x, p.y, p.z, e.x, e.y, e.z};
  for (float v : all)
    if (!std::isfinite(v)) return "a trailer value is not a finite number";
  if (p.magnitude() > kMaxTrailerOffset) return "a trailer is far from the truck";
  if (std::fabs(e.x) > kMaxAngle || std::fabs(e.y) > kMaxAngle || std::fabs(e.z) > kMaxAngle)
    return "a trailer angle is out of range";
  return "";
}

}  // namespace

bool GameSaver::PitchQualifies(float pitch) {
  return (pitch > 0.f && pitch < 7.f) || (pitch > 353.f && pitch < 360.f);
}

void GameSaver::FindTrailers() {
  myTrailers.clear();
  if (!Player) return;
  for (TRK_TruckTrailer* t : Player->gameObject()->GetComponentsInChildren<TRK_TruckTrailer>())
    myTrailers.emplace_back(t);
}

void GameSaver::Start() {
  eng::GameObject* truck = eng::GameObject::FindWithTag(game::tags::Player);
  Player = truck ? truck->transform() : nullptr;
  if (!Player) eng::Debug::LogWarning("GameSaver: no object tagged \"Player\"; no checkpoints in this scene");
  FindTrailers();

  const bool request = PlayerPrefs::HasKey(keys::CheckPoint);
  const bool checkpoint = PlayerPrefs::HasKey(keys::PPX);
  if (request && checkpoint) LoadPlayer();
  else if (!request && checkpoint) PlayerPrefs::DeleteKey(keys::PPX);  // a stale one is not offered
  // A request without a checkpoint stays stored.
}

void GameSaver::LoadPlayer() {
  const eng::Vec3 pos{PlayerPrefs::GetFloat(keys::PPX), PlayerPrefs::GetFloat(keys::PPY), PlayerPrefs::GetFloat(keys::PPZ)};
  const eng::Vec3 ang{PlayerPrefs::GetFloat(keys::PRX), PlayerPrefs::GetFloat(keys::PRY), PlayerPrefs::GetFloat(keys::PRZ)};
  struct TrailerPose {
    eng::Transform* t;
    eng::Vec3 p, e;
  };
  std::vector<TrailerPose> trailers;
  std::string fault = Player ? PoseFault(pos, ang) : "";
  for (auto& trailer : myTrailers) {
    if (!trailer || !fault.empty()) continue;
    const std::string& name = trailer->gameObject()->name;
    // A trailer whose name was never stored keeps its pose from the scene.
    if (!PlayerPrefs::HasKey(name) || !UsableTrailerName(name)) continue;
    const int i = PlayerPrefs::GetInt(name);
    TrailerPose tp{trailer->transform(),
                   {PlayerPrefs::GetFloat(keys::With(keys::TPX, i)), PlayerPrefs::GetFloat(keys::With(keys::TPY, i)),
                    PlayerPrefs::GetFloat(keys::With(keys::TPZ, i))},
                   {PlayerPrefs::GetFloat(keys::With(keys::TRX, i)), PlayerPrefs::GetFloat(keys::With(keys::TRY, i)),
                    PlayerPrefs::GetFloat(keys::With(keys::TRZ, i))}};
    fault = TrailerFault(tp.p, tp.e);
    if (!fault.empty()) fault = "trailer \"" + name + "\": " + fault;
    trailers.push_back(tp);
  }
  PlayerPrefs::DeleteKey(keys::CheckPoint);
  if (!fault.empty()) {
    // Nothing of it is applied: the stage starts from its beginning, and the bad checkpoint is
    // not offered again.
    eng::Debug::LogError("GameSaver: the stored checkpoint is not usable (", fault, "; ", Describe("PPX", pos.x), " ",
                         Describe("PPY", pos.y), " ", Describe("PPZ", pos.z), "); it is discarded and the stage "
                         "starts from its beginning");
    PlayerPrefs::DeleteKey(keys::PPX);
    return;
  }
  eng::Time::timeScale = 0.f;
  if (Player) {
    Player->SetPosition(pos);
    Player->SetLocalEulerAngles(ang);
  }
  for (const TrailerPose& tp : trailers) {
    tp.t->SetLocalPosition(tp.p);
    tp.t->SetLocalEulerAngles(tp.e);
  }
  eng::Time::timeScale = 1.f;
}

void GameSaver::Update() {
  // Developer shortcut (with --dev): forget the checkpoint.
  if (controls::developerKeys() && eng::Input::GetKeyDown(eng::Key::R)) PlayerPrefs::DeleteKey(keys::PPX);
  if (!Player) return;

  if (timer < kWaitSeconds) {
    timer += eng::Time::deltaTime;
  } else if (!stored) {
    CanSave = PitchQualifies(Player->localEulerAngles().x);
    StoreTransform();  // takes nothing unless CanSave; the check repeats next frame
  } else if (savetimer < kHoldSeconds) {
    savetimer += eng::Time::deltaTime;
  } else {
    TrySave();
  }
}

void GameSaver::StoreTransform() {
  if (!CanSave || !Player) return;
  SavePos = Player->position();
  SaveAngle = Player->localEulerAngles();
  stored = true;

  const size_t n = myTrailers.size();
  names.assign(n, std::string());
  posx.assign(n, 0.f), posy.assign(n, 0.f), posz.assign(n, 0.f);
  rotx.assign(n, 0.f), roty.assign(n, 0.f), rotz.assign(n, 0.f);
  for (size_t i = 0; i < n; ++i) {
    if (!myTrailers[i]) continue;  // destroyed since the start: recorded with an empty name
    eng::Transform* t = myTrailers[i]->transform();
    const eng::Vec3 p = t->localPosition();
    const eng::Vec3 e = t->localEulerAngles();
    names[i] = myTrailers[i]->gameObject()->name;
    posx[i] = p.x, posy[i] = p.y, posz[i] = p.z;
    rotx[i] = e.x, roty[i] = e.y, rotz[i] = e.z;
  }
}

void GameSaver::TrySave() {
  if (!Player) return;
  if (eng::Vec3::Distance(Player->position(), SavePos) <= kMoveMetres) {
    savetimer = 0.f;  // same candidate, tested again after another hold
    return;
  }

  // All keys of one commit land together or not at all.
  eng::PrefBatch batch(PlayerPrefs::Store());
  PlayerPrefs::SetFloat(keys::PPX, SavePos.x);
  PlayerPrefs::SetFloat(keys::PPY, SavePos.y);
  PlayerPrefs::SetFloat(keys::PPZ, SavePos.z);
  PlayerPrefs::SetFloat(keys::PRX, SaveAngle.x);
  PlayerPrefs::SetFloat(keys::PRY, SaveAngle.y);
  PlayerPrefs::SetFloat(keys::PRZ, SaveAngle.z);
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i].empty() || !UsableTrailerName(names[i])) continue;
    const int idx = static_cast<int>(i);
    PlayerPrefs::SetInt(names[i], idx);
    PlayerPrefs::SetFloat(keys::With(keys::TPX, idx), posx[i]);
    PlayerPrefs::SetFloat(keys::With(keys::TPY, idx), posy[i]);
    PlayerPrefs::SetFloat(keys::With(keys::TPZ, idx), posz[i]);
    PlayerPrefs::SetFloat(keys::With(keys::TRX, idx), rotx[i]);
    PlayerPrefs::SetFloat(keys::With(keys::TRY, idx), roty[i]);
    PlayerPrefs::SetFloat(keys::With(keys::TRZ, idx), rotz[i]);
  }
  if (!batch.Commit()) eng::Debug::LogError("GameSaver: checkpoint not stored; the previous one stays");

  timer = 0.f;
  savetimer = 0.f;
  stored = false;
}
