#pragma once
// The wheel's mud behaviour, run by TRK_WheelCollider at the start of every physics step's
// friction work (and its set-up lines when the wheel is created).
//
// A wheel is in mud while the forward stiffness the last ground-friction pick left behind is below
// In mud a turning wheel sinks (its physics radius shrinks toward a third of its size, so the
// truck settles), its tyre blends to the muddy texture, mud lumps grow ahead of it or stick to the
// tyre, the truck gets extra drag once (through MudDrag, which lets it build up), the ground sound
// follows the wheel's speed and the screen splash is kept alive. Everything that depends on turning
// scales with |rpm| / 80 per second (sinking at most kMaxSinkSpeed), so a wheel standing still
// neither sinks nor gets muddier. On firm ground each of these is undone:
// the radius comes back at one unit per second, the tyre cleans 60 times slower than it got muddy
// (and only while turning), the drag share is taken off and the sound fades out.
class TRK_WheelCollider;

namespace WheelMud {

// The radius a wheel sinks to in mud, as a fraction of its own.
inline constexpr float kSinkDivisor = 3.2f;
// "_Blend" of a clean and of a fully muddy tyre.
inline constexpr float kCleanBlend = 0.4f;
inline constexpr float kMuddyBlend = 1.f;
// Fastest sinking, m/s.
inline constexpr float kMaxSinkSpeed = 1.f;
// Seconds the screen splash lasts after the last mud step.
inline constexpr float kSplashHold = 5.f;

// Set-up, first part: the screen effects on "Canvas".
void SetUp(TRK_WheelCollider& w);
// Set-up, closing part: the start and mud radii, and the tyre-material search.
void FinishSetUp(TRK_WheelCollider& w);
// The lump pool filled, in the wheel's Start: the level's first frame, when its scene is the
// active one (the copies go there), rather than in the first mud hole while the player drives.
void PrewarmLumps(TRK_WheelCollider& w);
// The mud step (firm or mud, by the forward stiffness as the previous step left it).
void Step(TRK_WheelCollider& w);
// The drag one wheel adds in mud: 0.2 on trucks with more than two extra rear wheels, else 0.32.
float DragShare(const TRK_WheelCollider& w);

}  // namespace WheelMud
