#pragma once
// Rain and snow falling in the world round the camera. The drops live in a box that follows the
// camera, each at a fixed place in a grid of such boxes tiled over the world, so when the camera
// moves the drops stay where they are in the world and only wrap round at the box's far side.
// All the falling is done on the GPU from one static buffer: the CPU does nothing per drop.
// Rain draws as streaks along the fall (its motion blur), snow as drifting round flakes.
#include "engine/math/Vec3.h"

namespace eng {

class Camera;
struct FrameUniforms;

struct PrecipitationLook {
  int maxDrops = 0;       // at full strength
  float boxSize = 0;      // side of the box round the camera, metres
  Vec3 fall;              // metres per second, wind included
  float streak = 0;       // seconds of motion shown as the streak's length; 0 draws round flakes
  float width = 0;        // metres across a streak or a flake
  float sway = 0;         // metres a flake drifts from side to side
  float opacity = 0;
};

namespace weather {
// The rain's and the snow's look.
const PrecipitationLook& Rain();
const PrecipitationLook& Snow();
// How many drops a quality level draws at a strength of 0..1 (quality 0 draws none).
int DropCount(const PrecipitationLook& look, int quality, float strength);
// Draws rain at `rain` and snow at `snow` strength (0..1) for the camera; no GL work without them.
void DrawPrecipitation(const Camera& cam, const FrameUniforms& u, float rain, float snow);
}  // namespace weather

}  // namespace eng
