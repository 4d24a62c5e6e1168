// Depth only; cut-out leaves cast the shape of their texture's alpha.
in vec2 vUV;
uniform sampler2D uMainTex;
uniform float uCutoff;  // 0: solid
out vec4 fragColor;
void main() {
  if (uCutoff > 0.0 && texture(uMainTex, vUV).a < uCutoff) discard;
  fragColor = vec4(1.0);
}
