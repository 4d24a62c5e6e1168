// Rain streaks (soft across, thinning at both ends) and round snowflakes, in the light the
// renderer gives them (uTint, linear; alpha = opacity), fading near the lens and into the fog.
#include "common.glsl"
in vec2 vUV;
in float vBright;
in float vViewDepth;
in vec3 vWorldPos;
in float vEdgeFade;
uniform float uStreak;
uniform vec4 uTint;
out vec4 fragColor;
void main() {
  float a;
  if (uStreak > 0.0) {
    a = (1.0 - abs(vUV.x * 2.0 - 1.0)) * sin(vUV.y * PI);
  } else {
    float r = length(vUV - 0.5) * 2.0;
    a = 1.0 - smoothstep(0.4, 1.0, r);
  }
  a *= uTint.a * vBright * vEdgeFade;
  // A drop right at the lens would be a blurred bar across the screen.
  a *= smoothstep(0.5, 2.0, vViewDepth);
  if (uFogMode != 0) a *= FogFactor(vViewDepth, vWorldPos) * 0.8 + 0.2;
  if (a < 0.004) discard;
  fragColor = vec4(ToDisplay(uTint.rgb * vBright), a);
}
