// Grass tufts: blades cut out of the tuft texture, thinned out towards the edge of their reach
// with a screen-space dither (no sorting, no blending), lit like the ground they grow from (in the
// shadows of the truck and the trees where the quality has shadows) and darker towards the roots.
#include "common.glsl"
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUV;
in float vViewDepth;
in float vFade;
uniform sampler2D uMainTex;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform float uWetness;
#include "sunshadow.glsl"
out vec4 fragColor;
void main() {
  vec4 base = texture(uMainTex, vUV);
  if (base.a < 0.5) discard;
  if (vFade < Hash(floor(gl_FragCoord.xy))) discard;
  vec3 albedo = SrgbToLinear(base.rgb) * mix(1.0, 0.7, uWetness);
  float nl = max(dot(normalize(vNormal), -uLightDir), 0.0);
  float root = mix(0.45, 1.0, vUV.y);
  // The shadow as the ground under the tuft has it (offset along the ground's normal, not the blade's).
  float shadow = SunShadow(vWorldPos, vec3(0.0, 1.0, 0.0), vViewDepth);
  vec3 color = albedo * (uLightColor * nl * 0.8 * shadow + mix(uAmbientGround, uAmbientSky, 0.75)) * root;
  color = ApplyFog(color, vViewDepth, vWorldPos);
  fragColor = vec4(ToDisplay(color), 1.0);
}
