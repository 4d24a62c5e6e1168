// Shared by the lit, sky and unlit stages: colour spaces, the tone curve, the sky's colour (which
// is also the fog's) and the fog amount. Every colour a designer sets, every colour texture and
// every vertex colour is in display (sRGB) space; lighting is done in linear space and the
// result goes through the tone curve and back to sRGB once, at the end of each fragment.
const float PI = 3.14159265;

vec3 SrgbToLinear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }
vec3 LinearToSrgb(vec3 c) { return pow(max(c, vec3(0.0)), vec3(1.0 / 2.2)); }

uniform float uExposure;
// A fit of the ACES filmic response: a soft toe, a shoulder that rolls highlights off instead of
// clipping them to white, and a touch more saturation in the mid tones.
vec3 ToneMap(vec3 hdr) {
  vec3 x = hdr * uExposure;
  return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}
vec3 ToDisplay(vec3 hdr) { return LinearToSrgb(ToneMap(hdr)); }

// Value noise in 0..1, smooth between whole-number lattice points.
float Hash(vec2 p) {
  p = fract(p * vec2(123.34, 456.21));
  p += dot(p, p + 45.32);
  return fract(p.x * p.y);
}
float Noise(vec2 p) {
  vec2 i = floor(p), f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  return mix(mix(Hash(i), Hash(i + vec2(1.0, 0.0)), u.x), mix(Hash(i + vec2(0.0, 1.0)), Hash(i + vec2(1.0, 1.0)), u.x), u.y);
}

// ---- sky -------------------------------------------------------------------------------------
uniform vec3 uSunDir;      // towards the sun, unit length
uniform vec3 uSunColor;    // linear radiance of the sun (colour x intensity)
uniform vec3 uSkyZenith;   // linear
uniform vec3 uSkyHorizon;  // linear; also the colour far things fade to
uniform vec3 uSkyGround;   // linear; below the horizon (seen only over a ravine's edge)
uniform float uOvercast;   // 0 clear .. 1 heavy rain clouds

// The sky in a direction without clouds or the sun's disc: what fog blends towards.
vec3 SkyHaze(vec3 dir) {
  float up = dir.y;
  vec3 c = up >= 0.0 ? mix(uSkyHorizon, uSkyZenith, pow(clamp(up, 0.0, 1.0), 0.6))
                     : mix(uSkyHorizon, uSkyGround, clamp(-up * 3.0, 0.0, 1.0));
  // Forward scattering round the sun, weaker under cloud.
  float s = max(dot(dir, uSunDir), 0.0);
  c += uSunColor * (0.06 * pow(s, 6.0) + 0.1 * pow(s, 32.0)) * (1.0 - 0.85 * uOvercast);
  return c;
}

// ---- fog -------------------------------------------------------------------------------------
uniform int uFogMode;      // 0 none, 1 linear, 2 exponential, 3 exponential squared
uniform vec3 uFogParams;   // start, end (metres along the view), density
uniform vec3 uHeightFog;   // base height (world y), thickness (m), strength 0..1
uniform vec3 uCameraPos;

// 1 = clear, 0 = all fog.
float FogFactor(float viewDepth, vec3 worldPos) {
  float f = 1.0;
  if (uFogMode == 1) {
    if (uFogParams.y <= uFogParams.x) f = viewDepth < uFogParams.y ? 1.0 : 0.0;
    else f = clamp((uFogParams.y - viewDepth) / (uFogParams.y - uFogParams.x), 0.0, 1.0);
  } else if (uFogMode == 2) {
    f = clamp(exp(-uFogParams.z * viewDepth), 0.0, 1.0);
  } else if (uFogMode == 3) {
    float x = uFogParams.z * viewDepth;
    f = clamp(exp(-x * x), 0.0, 1.0);
  }
  if (uFogMode != 0 && uHeightFog.z > 0.0) {
    // Valley fog: thicker the lower the point lies under the layer's top, and with distance.
    float below = clamp((uHeightFog.x + uHeightFog.y - worldPos.y) / max(uHeightFog.y, 0.01), 0.0, 1.0);
    float reach = clamp(viewDepth / max(uFogParams.y, 1.0), 0.0, 1.0);
    f *= 1.0 - uHeightFog.z * below * reach;
  }
  return f;
}

// Fog over a linear colour, towards the sky behind the point.
vec3 ApplyFog(vec3 linearColor, float viewDepth, vec3 worldPos) {
  if (uFogMode == 0) return linearColor;
  vec3 dir = normalize(worldPos - uCameraPos);
  return mix(SkyHaze(dir), linearColor, FogFactor(viewDepth, worldPos));
}
