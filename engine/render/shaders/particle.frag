// Smoke, dust, mud spray and splash: sprites lit as little soft balls by the sun and the sky, and
// faded where they meet the scene behind them, so a puff touching the ground has no hard line
// along it. The billboard's corner normals lean outwards (ParticleSystem builds them), which is
// what gives a sprite its lit and shaded sides.
#include "common.glsl"
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
in float vViewDepth;

uniform vec4 uColor;          // sRGB, alpha = opacity
uniform sampler2D uMainTex;   // sRGB, alpha shapes the sprite
uniform float uCutoff;
uniform int uFadeDither;
uniform vec3 uLightDir;       // direction the sunlight travels
uniform vec3 uLightColor;     // linear
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform int uSoft;            // 1: uSceneDepth holds the opaque scene's depth
uniform highp sampler2D uSceneDepth;
uniform vec2 uDepthRange;     // the camera's near and far clip (m)
out vec4 fragColor;

// View depth (m) of a depth-buffer value of a perspective projection.
float ViewDepth(float d) {
  float n = uDepthRange.x, f = uDepthRange.y;
  float z = d * 2.0 - 1.0;
  return 2.0 * n * f / (f + n - z * (f - n));
}

void main() {
  vec4 base = texture(uMainTex, vUV) * uColor * vColor;
#if defined(CUTOUT)
  if (uCutoff > 0.0 && base.a < uCutoff) discard;
#endif
  vec3 albedo = SrgbToLinear(base.rgb);
  vec3 n = normalize(vNormal);
  // Wrapped diffuse: light passes a little way into a puff, so its far side is not black.
  float nl = clamp((dot(n, -uLightDir) + 0.5) / 1.5, 0.0, 1.0);
  vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
  vec3 color = albedo * (uLightColor * nl * 0.85 + ambient * 1.15);
  float alpha = base.a;
  if (uSoft == 1) {
    float scene = ViewDepth(texelFetch(uSceneDepth, ivec2(gl_FragCoord.xy), 0).r);
    // Over the last 0.6 m in front of the surface behind it the sprite thins out to nothing.
    alpha *= clamp((scene - vViewDepth) / 0.6, 0.0, 1.0);
  }
  // Sprites right at the lens would fill the screen with one grey blot.
  alpha *= clamp((vViewDepth - 0.4) / 1.2, 0.0, 1.0);
  color = ApplyFog(color, vViewDepth, vWorldPos);
  fragColor = vec4(ToDisplay(color), alpha);
}
