// The sun's shadow for the surfaces that take it (the lit material, the grass): up to three
// cascades side by side in one depth map.
uniform highp sampler2DShadow uShadowMap;
uniform mat4 uShadowMat[3];       // world to one cascade's [0,1] square and depth
uniform vec3 uCascadeEnd;         // view depth where each cascade stops (m)
uniform vec3 uShadowNormalOffset; // receiver push along its normal per cascade (m), against acne
uniform int uCascadeCount;        // 0: no shadows
uniform float uShadowTexel;       // one texel of a cascade square, in square units

float ShadowTap(vec2 uv, float depth, int cascade) {
  float n = float(uCascadeCount);
  return texture(uShadowMap, vec3((uv.x + float(cascade)) / n, uv.y, depth));
}

// 1 in full sun, 0 in shadow, at worldPos on a surface facing n, viewDepth metres from the camera.
float SunShadow(vec3 worldPos, vec3 n, float viewDepth) {
  if (uCascadeCount == 0) return 1.0;
  int c = 0;
  if (viewDepth > uCascadeEnd.x) c = 1;
  if (viewDepth > uCascadeEnd.y) c = 2;
  if (c >= uCascadeCount) return 1.0;
  float offset = c == 0 ? uShadowNormalOffset.x : (c == 1 ? uShadowNormalOffset.y : uShadowNormalOffset.z);
  vec3 p = (uShadowMat[c] * vec4(worldPos + n * offset, 1.0)).xyz;
  // Keep the filter's taps inside this cascade's square.
  float margin = 2.0 * uShadowTexel;
  if (p.x < margin || p.y < margin || p.x > 1.0 - margin || p.y > 1.0 - margin || p.z > 1.0) return 1.0;
  // Four taps half a texel apart, each a hardware 2x2 compare: a 3x3 texel footprint with
  // smooth, stair-free edges for the price of four lookups.
  float h = 0.5 * uShadowTexel;
  float s = 0.25 * (ShadowTap(p.xy + vec2(-h, -h), p.z, c) + ShadowTap(p.xy + vec2(h, -h), p.z, c) +
                    ShadowTap(p.xy + vec2(-h, h), p.z, c) + ShadowTap(p.xy + vec2(h, h), p.z, c));
  // The last cascade fades out before its end, so the shadow's edge does not sweep along.
  float end = c == 0 ? uCascadeEnd.x : (c == 1 ? uCascadeEnd.y : uCascadeEnd.z);
  if (c == uCascadeCount - 1) s = mix(s, 1.0, smoothstep(end * 0.8, end, viewDepth));
  return s;
}
