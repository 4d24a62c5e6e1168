// The one material of everything solid, and the unlit kinds that share its fog and colour space.
// Variants (set by the renderer per shader): LIT (metallic-roughness shading; without it the
// surface shows its own colour), KIND_BLEND2 ("Blend 2 Textures"), KIND_SNOW, KIND_TERRAIN,
// KIND_UNLIT_COLOR, KIND_WATER; CUTOUT adds the alpha cut-out and the dithered fade. Only the CUTOUT programs
// may drop fragments: a shader that can discard loses the early depth test, and most surfaces
// do not need it.
#include "common.glsl"
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
in float vViewDepth;

uniform vec4 uColor;          // base colour factor, sRGB, alpha = opacity
uniform sampler2D uMainTex;   // base colour, sRGB
uniform sampler2D uBlendTex;
uniform float uBlend;
uniform float uSnowAmount;
uniform vec4 uSnowColor;
uniform float uCutoff;        // > 0: cut-out, fragments with less alpha are dropped
uniform int uFadeDither;      // 1: opaque surface fading out by its colour alpha (screen-door)
uniform float uTime;          // seconds, moves the water's ripples
out vec4 fragColor;

#if defined(LIT)
uniform float uMetallic;
uniform float uRoughness;
uniform sampler2D uBumpMap;       // tangent-space normal map, linear
uniform float uBumpScale;
uniform int uHasBumpMap;
uniform sampler2D uMetalRoughMap; // G roughness, B metallic (as glTF packs them), linear
uniform sampler2D uOcclusionMap;  // R: ambient occlusion, linear
uniform sampler2D uEmissionMap;   // sRGB
uniform vec3 uEmissionColor;      // linear
uniform vec3 uLightDir;           // direction the sunlight travels
uniform vec3 uLightColor;         // linear
uniform vec3 uAmbientSky;         // linear light from straight above
uniform vec3 uAmbientGround;      // linear light bounced up from the ground
uniform int uSpecular;
uniform float uWetness;           // 0 dry .. 1 soaked by rain

#include "sunshadow.glsl"

// Tangent frame from screen derivatives, so meshes need no tangents for their normal maps.
mat3 CotangentFrame(vec3 n, vec3 p, vec2 uv) {
  vec3 dp1 = dFdx(p), dp2 = dFdy(p);
  vec2 duv1 = dFdx(uv), duv2 = dFdy(uv);
  vec3 dp2perp = cross(dp2, n), dp1perp = cross(n, dp1);
  vec3 t = dp2perp * duv1.x + dp1perp * duv2.x;
  vec3 b = dp2perp * duv1.y + dp1perp * duv2.y;
  float m = max(dot(t, t), dot(b, b));
  if (m < 1e-20) return mat3(vec3(1.0, 0.0, 0.0), vec3(0.0, 0.0, 1.0), n);
  float inv = inversesqrt(m);
  return mat3(t * inv, b * inv, n);
}

float DistributionGgx(float nh, float a) {
  float a2 = a * a;
  float f = (nh * a2 - nh) * nh + 1.0;
  return a2 / (PI * f * f);
}
float VisibilitySmithGgx(float nv, float nl, float a) {
  float a2 = a * a;
  float gv = nl * sqrt(nv * nv * (1.0 - a2) + a2);
  float gl = nv * sqrt(nl * nl * (1.0 - a2) + a2);
  return 0.5 / max(gv + gl, 1e-5);
}
vec3 FresnelSchlick(float vh, vec3 f0) { return f0 + (1.0 - f0) * pow(1.0 - vh, 5.0); }
// Split-sum reflectance of a rough surface lit from every side, as a closed-form fit (Karis),
// for the sky's light reflected without an environment map.
vec3 EnvironmentBrdf(vec3 f0, float roughness, float nv) {
  const vec4 c0 = vec4(-1.0, -0.0275, -0.572, 0.022);
  const vec4 c1 = vec4(1.0, 0.0425, 1.04, -0.04);
  vec4 r = roughness * c0 + c1;
  float a004 = min(r.x * r.x, exp2(-9.28 * nv)) * r.x + r.y;
  vec2 ab = vec2(-1.04, 1.04) * a004 + r.zw;
  return f0 * ab.x + ab.y;
}
vec3 Hemisphere(float up) { return mix(uAmbientGround, uAmbientSky, up * 0.5 + 0.5); }

#if defined(KIND_TERRAIN)
uniform sampler2D uControl;
uniform sampler2D uLayer0;
uniform sampler2D uLayer1;
uniform sampler2D uLayer2;
uniform sampler2D uLayer3;
uniform vec2 uTiling[4];
uniform int uLayerCount;
uniform sampler2D uRockTex;  // steep slopes and sunken ground, projected from the side they face
uniform sampler2D uLayerNormal0;  // tangent space: x along world x, y along world z
uniform sampler2D uLayerNormal1;
uniform sampler2D uLayerNormal2;
uniform sampler2D uLayerNormal3;
uniform sampler2D uRockNormal;
uniform int uMudLayer;  // the layer that is mud (wet: dark and glossy), -1 for none

float Brightness(vec4 c) { return dot(c.rgb, vec3(0.3, 0.55, 0.15)); }
// A texel's height for the blend: the texture's alpha where it carries one (the generated ground
// sets), its brightness otherwise (a plain picture: bright gravel stands proud of dark soil).
float SurfaceHeight(vec4 c) { return c.a < 0.995 ? c.a : Brightness(c); }
vec3 Unpack(vec4 t) { return t.xyz * 2.0 - 1.0; }
// A tangent-space normal on the world axes t and b (the texture's u and v), bent round the surface.
// (An axis along the normal has no part in the surface: it falls to zero, not to NaN.)
vec3 OnSurface(vec3 tn, vec3 t, vec3 b, vec3 n) {
  t -= n * dot(n, t);
  b -= n * dot(n, b);
  t *= inversesqrt(max(dot(t, t), 1e-8));
  b *= inversesqrt(max(dot(b, b), 1e-8));
  return t * tn.x + b * tn.y + n * tn.z;
}
#endif
#endif

#if defined(KIND_WATER)
uniform highp sampler2D uGroundHeight;  // posts of the terrain: 16 bits in R (high) and G
uniform vec3 uGroundOrigin;             // world position of the terrain's first post
uniform vec3 uGroundSize;               // the terrain's size (m); y: height of a full post
uniform int uHasGround;

#include "wake.glsl"

// Metres of water under this point, down to the terrain (posts blended here: the texture is read
// unfiltered, since 16 bits split over two channels cannot be filtered). Deep where there is none.
float WaterDepth() {
  if (uHasGround == 0) return 10.0;
  ivec2 res = textureSize(uGroundHeight, 0);
  vec2 g = (vWorldPos.xz - uGroundOrigin.xz) / uGroundSize.xz * vec2(res - 1);
  if (g.x < 0.0 || g.y < 0.0 || g.x > float(res.x - 1) || g.y > float(res.y - 1)) return 10.0;
  ivec2 i = min(ivec2(floor(g)), res - 2);
  vec2 f = g - vec2(i);
  vec2 k = vec2(255.0 * 256.0, 255.0) / 65535.0;
  float h00 = dot(texelFetch(uGroundHeight, i, 0).rg, k), h10 = dot(texelFetch(uGroundHeight, i + ivec2(1, 0), 0).rg, k);
  float h01 = dot(texelFetch(uGroundHeight, i + ivec2(0, 1), 0).rg, k), h11 = dot(texelFetch(uGroundHeight, i + ivec2(1, 1), 0).rg, k);
  float h = mix(mix(h00, h10, f.x), mix(h01, h11, f.x), f.y) * uGroundSize.y + uGroundOrigin.y;
  return max(vWorldPos.y - h, 0.0);
}
#endif

// 4x4 ordered dither threshold in (0, 1).
float Bayer4(vec2 frag) {
  ivec2 p = ivec2(mod(frag, 4.0));
  int i = p.x + p.y * 4;
  const float m[16] = float[16](0.0, 8.0, 2.0, 10.0, 12.0, 4.0, 14.0, 6.0, 3.0, 11.0, 1.0, 9.0, 15.0, 7.0, 13.0, 5.0);
  return (m[i] + 0.5) / 16.0;
}

void main() {
  vec4 base;
#if defined(LIT) && defined(KIND_TERRAIN)
  vec3 terrainN;
  float terrainMud = 0.0;  // share of the mud layer here (0..1)
  {
    vec4 w = texture(uControl, vUV);
    vec2 p = vWorldPos.xz;
    vec2 uv0 = p / uTiling[0], uv1 = p / uTiling[1], uv2 = p / uTiling[2], uv3 = p / uTiling[3];
    vec4 t0 = texture(uLayer0, uv0);
    vec4 t1 = uLayerCount > 1 ? texture(uLayer1, uv1) : t0;
    vec4 t2 = uLayerCount > 2 ? texture(uLayer2, uv2) : t0;
    vec4 t3 = uLayerCount > 3 ? texture(uLayer3, uv3) : t0;
    vec4 present = vec4(1.0, uLayerCount > 1 ? 1.0 : 0.0, uLayerCount > 2 ? 1.0 : 0.0, uLayerCount > 3 ? 1.0 : 0.0);
    w *= present;
    // Height-aware transitions: where two layers meet, the higher texels win (gravel shows
    // through the grass's gaps, ridges of mud over the track) instead of both fading into a smear.
    vec4 h = w + 0.5 * vec4(SurfaceHeight(t0), SurfaceHeight(t1), SurfaceHeight(t2), SurfaceHeight(t3));
    h *= step(0.001, w);
    float top = max(max(h.x, h.y), max(h.z, h.w)) - 0.18;
    vec4 b = max(h - top, 0.0);
    float sum = dot(b, vec4(1.0));
    b = sum > 1e-4 ? b / sum : vec4(1.0, 0.0, 0.0, 0.0);
    base = t0 * b.x + t1 * b.y + t2 * b.z + t3 * b.w;
    vec4 mudPick = vec4(uMudLayer == 0 ? 1.0 : 0.0, uMudLayer == 1 ? 1.0 : 0.0, uMudLayer == 2 ? 1.0 : 0.0,
                        uMudLayer == 3 ? 1.0 : 0.0);
    terrainMud = dot(b, mudPick);
    vec3 tn = Unpack(texture(uLayerNormal0, uv0)) * b.x;
    if (b.y > 0.0) tn += Unpack(texture(uLayerNormal1, uv1)) * b.y;
    if (b.z > 0.0) tn += Unpack(texture(uLayerNormal2, uv2)) * b.z;
    if (b.w > 0.0) tn += Unpack(texture(uLayerNormal3, uv3)) * b.w;
    vec3 gn = normalize(vNormal);
    terrainN = OnSurface(tn, vec3(1.0, 0.0, 0.0), vec3(0.0, 0.0, 1.0), gn);
    // Macro variation over tens of metres, so the tiling does not show from the driver's seat.
    float macro = Noise(p / 23.0) * 0.6 + Noise(p / 7.0) * 0.4;
    base.rgb *= 0.82 + 0.36 * macro;
    // Rock on steep slopes and in sunken ground (the renderer puts the ravines' floors in the
    // vertex alpha), mapped from the three axes.
    float rockW = max(1.0 - smoothstep(0.62, 0.8, gn.y), 1.0 - vColor.a);
    if (rockW > 0.0) {
      vec3 an = abs(gn);
      an /= an.x + an.y + an.z;
      vec2 ux = vWorldPos.zy / 5.0, uy = vWorldPos.xz / 5.0, uz = vWorldPos.xy / 5.0;
      vec4 rock = texture(uRockTex, ux) * an.x + texture(uRockTex, uy) * an.y + texture(uRockTex, uz) * an.z;
      vec3 rn = OnSurface(Unpack(texture(uRockNormal, ux)), vec3(0.0, 0.0, 1.0), vec3(0.0, 1.0, 0.0), gn) * an.x +
                OnSurface(Unpack(texture(uRockNormal, uy)), vec3(1.0, 0.0, 0.0), vec3(0.0, 0.0, 1.0), gn) * an.y +
                OnSurface(Unpack(texture(uRockNormal, uz)), vec3(1.0, 0.0, 0.0), vec3(0.0, 1.0, 0.0), gn) * an.z;
      base = mix(base, rock, rockW);
      terrainN = mix(terrainN, rn, rockW);
    }
    base.a = 1.0;
    base *= uColor;
  }
#elif defined(KIND_BLEND2)
  base = mix(texture(uMainTex, vUV), texture(uBlendTex, vUV), clamp(uBlend, 0.0, 1.0)) * uColor;
#elif defined(KIND_UNLIT_COLOR)
  base = uColor;
#else
  base = texture(uMainTex, vUV) * uColor;
#endif
#if !defined(KIND_TERRAIN)
  base *= vColor;
#endif
#if defined(CUTOUT)
  if (uCutoff > 0.0 && base.a < uCutoff) discard;
  if (uFadeDither == 1 && uColor.a * vColor.a < Bayer4(gl_FragCoord.xy)) discard;
#endif

#if defined(LIT)
  vec3 albedo = SrgbToLinear(base.rgb);
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 geomN = n;
#if defined(KIND_TERRAIN)
  n = terrainN * inversesqrt(max(dot(terrainN, terrainN), 1e-8));
  if (!gl_FrontFacing) n = -n;
  float metallic = uMetallic;
  float roughness = uRoughness;
  float occlusion = 1.0;
  // Mud is wet whatever the weather: darker and glossy where the mud layer lies.
  albedo *= mix(1.0, 0.75, terrainMud);
  roughness = mix(roughness, 0.3, terrainMud);
#else
  if (uHasBumpMap == 1) {
    vec3 t = texture(uBumpMap, vUV).xyz * 2.0 - 1.0;
    t.xy *= uBumpScale;
    n = normalize(CotangentFrame(n, vWorldPos, vUV) * t);
  }
  vec4 mr = texture(uMetalRoughMap, vUV);
  float metallic = clamp(uMetallic * mr.b, 0.0, 1.0);
  float roughness = clamp(uRoughness * mr.g, 0.04, 1.0);
  float occlusion = texture(uOcclusionMap, vUV).r;
#endif
#if defined(KIND_SNOW)
  // 0 = bare, 20 = covered: upward faces take snow first, steep faces last.
  float cover = clamp(uSnowAmount / 20.0, 0.0, 1.0);
  float edge = 1.0 - 1.6 * cover;
  float snow = cover > 0.0 ? smoothstep(edge - 0.15, edge + 0.15, n.y) * uSnowColor.a : 0.0;
  albedo = mix(albedo, SrgbToLinear(uSnowColor.rgb), snow);
  roughness = mix(roughness, 0.55, snow);
  metallic = mix(metallic, 0.0, snow);
#endif
#if defined(KIND_WATER)
  float depth = WaterDepth();
  // Ripples: three wave trains crossing at angles, their slopes bending the flat normal.
  vec2 q = vWorldPos.xz;
  float t = uTime;
  vec2 d1 = vec2(0.8, 0.6), d2 = vec2(-0.5, 0.85), d3 = vec2(0.2, -0.98);
  vec2 slope = d1 * cos(dot(q, d1) * 2.1 + t * 1.7) * 0.05 + d2 * cos(dot(q, d2) * 3.3 + t * 2.3) * 0.035 +
               d3 * cos(dot(q, d3) * 5.9 + t * 3.1) * 0.02;
  slope += (vec2(Noise(q * 1.7 + t * 0.4), Noise(q.yx * 1.9 - t * 0.5)) - 0.5) * 0.08;
  // Bow waves and wakes: their slopes tilt the surface too, and their foam is white, rough and
  // opaque, broken up by a pattern that churns with time.
  float foam = 0.0;
  if (uWakeCount > 0) {
    vec2 w0 = Wake(q);
    slope += (vec2(Wake(q + vec2(0.08, 0.0)).x, Wake(q + vec2(0.0, 0.08)).x) - w0.x) / 0.08;
    float breakup = Noise(q * 5.0 + vec2(t * 0.9, -t * 0.6)) * 0.6 + Noise(q * 11.0 - t * 1.3) * 0.4;
    foam = smoothstep(0.3, 0.95, w0.y * (0.25 + 1.1 * breakup)) * 0.9;
  }
  n = normalize(vec3(-slope.x, 1.0, -slope.y));
  if (!gl_FrontFacing) n = -n;
  roughness = 0.06;
  metallic = 0.0;
#endif
  // Rain darkens what faces the sky and makes it glossy.
  float wet = uWetness * clamp(geomN.y * 1.6 - 0.4, 0.0, 1.0);
  albedo *= mix(1.0, 0.55, wet);
  roughness = mix(roughness, 0.18, wet);
  vec3 v = normalize(uCameraPos - vWorldPos);
  vec3 l = -uLightDir;
  float nl = max(dot(n, l), 0.0);
  float nv = max(dot(n, v), 1e-4);
  vec3 f0 = mix(vec3(0.04), albedo, metallic);
  vec3 diffuseColor = albedo * (1.0 - metallic);
  float shadow = dot(geomN, l) > 0.0 ? SunShadow(vWorldPos, geomN, vViewDepth) : 0.0;

  // The sun: Lambert diffuse and GGX specular, scaled so a white matte face square to the sun
  // shows the sun's colour.
  vec3 direct = diffuseColor * nl;
  vec3 sunSpecular = vec3(0.0);
  if (uSpecular == 1 && nl > 0.0) {
    vec3 h = normalize(l + v);
    float nh = max(dot(n, h), 0.0), vh = max(dot(v, h), 0.0);
    float a = roughness * roughness;
    vec3 spec = DistributionGgx(nh, a) * VisibilitySmithGgx(nv, nl, a) * FresnelSchlick(vh, f0);
    sunSpecular = spec * PI * nl;
    direct += sunSpecular;
  }
  vec3 color = direct * uLightColor * shadow;
  // The sky and the ground light everything a little, from above more than from below.
  color += diffuseColor * Hemisphere(n.y) * occlusion;
  vec3 r = reflect(-v, n);
  color += EnvironmentBrdf(f0, roughness, nv) * Hemisphere(r.y) * occlusion * (uSpecular == 1 ? 1.0 : 0.5);
#if !defined(KIND_TERRAIN)
  color += SrgbToLinear(texture(uEmissionMap, vUV).rgb) * uEmissionColor;
#endif
  float alpha = base.a;
#if defined(KIND_WATER)
  // The sky mirrored at grazing angles, the water's own colour looking down into it: the deeper,
  // the darker and more opaque (light is lost along the way down and back, more for red), and
  // clear as glass where it thins out against the ground.
  float fresnel = 0.02 + 0.98 * pow(1.0 - nv, 5.0);
  vec3 sky = SkyHaze(reflect(-v, n));
  float path = depth * (1.0 + 1.0 / max(nv, 0.2));
  vec3 keep = exp(-path * vec3(0.9, 0.42, 0.3));
  vec3 body = diffuseColor * (Hemisphere(1.0) * 0.8 + uLightColor * 0.25 * shadow) * mix(0.35, 1.0, keep.g);
  body = mix(body * 0.55, body, keep);
  color = mix(body, sky, fresnel) + sunSpecular * uLightColor * shadow;
  float murk = 1.0 - exp(-path * 0.8);
  alpha = mix(mix(base.a * 0.5, min(base.a + 0.35, 1.0), murk), 1.0, fresnel);
  alpha *= smoothstep(0.0, 0.25, depth);  // soft edge at the shore
  vec3 foamColor = vec3(0.85, 0.88, 0.88) * (Hemisphere(1.0) + uLightColor * max(-uLightDir.y, 0.0) * shadow);
  color = mix(color, foamColor, foam);
  alpha = mix(alpha, 0.95, foam);
#endif
  color = ApplyFog(color, vViewDepth, vWorldPos);
  fragColor = vec4(ToDisplay(color), alpha);
#else
  // Unlit colours are shown as set: only the fog goes through the tone curve, so an unlit sign or
  // smoke puff still fades into the same sky as the lit ground behind it.
  float f = uFogMode == 0 ? 1.0 : FogFactor(vViewDepth, vWorldPos);
  vec3 fogDisplay = ToDisplay(SkyHaze(normalize(vWorldPos - uCameraPos)));
  fragColor = vec4(mix(fogDisplay, base.rgb, f), base.a);
#endif
}
