// The passes after the scene, on its finished display (sRGB) colours. Variants:
//   BRIGHT     what glows: the parts brighter than the threshold, at half size (four taps each)
//   BLUR       one direction of a 9-tap Gaussian (uDirection: one texel across or down)
//   COMPOSITE  the scene, edge-smoothed when uAntiAlias is 1, with the blurred glow added, and
//              its depth
in vec2 vUV;
uniform sampler2D uSource;    // BRIGHT, BLUR: the pass's input; COMPOSITE: the scene
uniform vec2 uTexel;          // one texel of uSource, in UV
out vec4 fragColor;

float Luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }

#if defined(BRIGHT)
uniform float uThreshold;     // display brightness where the glow starts
void main() {
  vec3 c = 0.25 * (texture(uSource, vUV + uTexel * vec2(-0.5, -0.5)).rgb + texture(uSource, vUV + uTexel * vec2(0.5, -0.5)).rgb +
                   texture(uSource, vUV + uTexel * vec2(-0.5, 0.5)).rgb + texture(uSource, vUV + uTexel * vec2(0.5, 0.5)).rgb);
  // A soft knee: the glow grows smoothly from the threshold instead of switching on.
  float l = Luma(c);
  float k = clamp((l - uThreshold) / max(1.0 - uThreshold, 1e-3), 0.0, 1.0);
  fragColor = vec4(c * k * k, 1.0);
}
#elif defined(BLUR)
uniform vec2 uDirection;
void main() {
  const float w0 = 0.2270270, w1 = 0.3162162, w2 = 0.0702703;  // 9 taps folded into 5 linear lookups
  vec3 c = texture(uSource, vUV).rgb * w0;
  c += (texture(uSource, vUV + uDirection * 1.3846154).rgb + texture(uSource, vUV - uDirection * 1.3846154).rgb) * w1;
  c += (texture(uSource, vUV + uDirection * 3.2307692).rgb + texture(uSource, vUV - uDirection * 3.2307692).rgb) * w2;
  fragColor = vec4(c, 1.0);
}
#else
uniform sampler2D uBloom;
uniform highp sampler2D uDepth;  // the scene's depth, handed on to the screen for what follows
uniform float uBloomStrength;    // 0: no glow
uniform int uAntiAlias;        // 1: smooth the edges (FXAA)

// Fast approximate anti-aliasing: find the edge's direction from the luma of the four diagonal
// neighbours, blur along it, and keep the wider blur only where it stays inside the local range
// (otherwise it crossed a second edge).
vec3 Fxaa(vec2 uv) {
  const float reduceMul = 1.0 / 8.0, reduceMin = 1.0 / 128.0, spanMax = 8.0;
  vec3 nw = texture(uSource, uv + uTexel * vec2(-1.0, -1.0)).rgb;
  vec3 ne = texture(uSource, uv + uTexel * vec2(1.0, -1.0)).rgb;
  vec3 sw = texture(uSource, uv + uTexel * vec2(-1.0, 1.0)).rgb;
  vec3 se = texture(uSource, uv + uTexel * vec2(1.0, 1.0)).rgb;
  vec3 m = texture(uSource, uv).rgb;
  float lNw = Luma(nw), lNe = Luma(ne), lSw = Luma(sw), lSe = Luma(se), lM = Luma(m);
  float lMin = min(lM, min(min(lNw, lNe), min(lSw, lSe)));
  float lMax = max(lM, max(max(lNw, lNe), max(lSw, lSe)));
  vec2 dir = vec2(-((lNw + lNe) - (lSw + lSe)), (lNw + lSw) - (lNe + lSe));
  float reduce = max((lNw + lNe + lSw + lSe) * 0.25 * reduceMul, reduceMin);
  float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
  dir = clamp(dir * scale, vec2(-spanMax), vec2(spanMax)) * uTexel;
  vec3 a = 0.5 * (texture(uSource, uv + dir * (1.0 / 3.0 - 0.5)).rgb + texture(uSource, uv + dir * (2.0 / 3.0 - 0.5)).rgb);
  vec3 b = a * 0.5 + 0.25 * (texture(uSource, uv - dir * 0.5).rgb + texture(uSource, uv + dir * 0.5).rgb);
  float lB = Luma(b);
  return (lB < lMin || lB > lMax) ? a : b;
}

void main() {
  vec3 c = uAntiAlias == 1 ? Fxaa(vUV) : texture(uSource, vUV).rgb;
  // Screen blend: glow lightens without clipping what is already bright.
  vec3 glow = texture(uBloom, vUV).rgb * uBloomStrength;
  c = 1.0 - (1.0 - c) * (1.0 - clamp(glow, 0.0, 1.0));
  fragColor = vec4(c, 1.0);
  gl_FragDepth = texture(uDepth, vUV).r;
}
#endif
