// The procedural sky: the horizon-to-zenith gradient, the sun's disc and a drifting cloud layer,
// all greyed by the weather. The fog of solid things blends towards SkyHaze, so the far ground
// melts into this sky at the horizon.
#include "common.glsl"
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform float uTime;       // seconds, drives the cloud drift
uniform vec2 uWind;        // cloud drift, cloud-plane units per second
out vec4 fragColor;

float Fbm(vec2 p) {
  float s = 0.0, a = 0.5;
  for (int i = 0; i < 4; ++i) {
    s += a * Noise(p);
    p = p * 2.03 + vec2(17.1, 9.7);
    a *= 0.5;
  }
  return s;
}

void main() {
  vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec4 near = uInvViewProj * vec4(vNdc, -1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - near.xyz / near.w);
  vec3 c = SkyHaze(dir);
  // The sun's disc, hidden by heavy cloud.
  float s = dot(dir, uSunDir);
  c += uSunColor * smoothstep(0.9994, 0.9997, s) * 12.0 * (1.0 - uOvercast);
  if (dir.y > 0.0) {
    // Clouds on a flat layer: more cover and darker bellies as the weather turns.
    vec2 p = dir.xz / (dir.y + 0.08) * 1.6 + uWind * uTime;
    float n = Fbm(p);
    float cover = mix(0.55, 0.25, uOvercast);
    float cloud = smoothstep(cover, cover + 0.3, n);
    vec3 lit = mix(vec3(1.0), vec3(0.45), uOvercast) * (uSunColor * 0.35 + uSkyZenith * 0.8);
    vec3 belly = lit * mix(1.0, 0.6, smoothstep(cover, cover + 0.6, n));
    // Thin out towards the horizon, where the haze takes over.
    c = mix(c, belly, cloud * smoothstep(0.0, 0.25, dir.y) * 0.9);
  }
  fragColor = vec4(ToDisplay(c), 1.0);
}
