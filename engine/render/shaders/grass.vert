// Grass tufts, one instance each (the model matrix in attributes 5..8: where the tuft stands, its
// yaw and size). The tips sway in the wind and are pressed down and aside round each wheel.
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;   // v: 0 at the root, 1 at the tips
layout(location = 5) in vec4 aModel0;
layout(location = 6) in vec4 aModel1;
layout(location = 7) in vec4 aModel2;
layout(location = 8) in vec4 aModel3;
uniform mat4 uView;
uniform mat4 uProj;
uniform float uTime;
uniform vec3 uCameraPos;
uniform vec4 uBend[8];   // xyz: the bottom of a tyre (world), w: its radius (m)
uniform int uBendCount;
uniform float uReach;    // metres from the camera where the last tufts have faded
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUV;
out float vViewDepth;
out float vFade;
void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  vec3 root = model[3].xyz;
  vec4 w = model * vec4(aPos, 1.0);
  float tip = aUV.y;
  // Wind: a slow swell across the field and a quicker flutter per tuft.
  float gust = sin(uTime * 1.3 + root.x * 0.21 + root.z * 0.17) * 0.6 + sin(uTime * 3.7 + root.x * 1.9) * 0.25;
  w.xz += vec2(0.06, 0.03) * gust * tip;
  for (int i = 0; i < 8; ++i) {
    if (i >= uBendCount) break;
    vec3 b = uBend[i].xyz;
    float reach = uBend[i].w * 1.8 + 0.3;
    vec2 d = root.xz - b.xz;
    float dist = length(d);
    if (dist >= reach || abs(root.y - b.y) > 1.5) continue;
    float press = 1.0 - dist / reach;
    vec2 away = dist > 1e-3 ? d / dist : vec2(0.0, 1.0);
    // Flattened under the tyre, leaning away from it round its edge.
    w.xz += away * press * 0.35 * tip;
    w.y -= press * press * (w.y - root.y) * 0.8;
  }
  vWorldPos = w.xyz;
  vNormal = aNormal;
  vUV = aUV;
  vec4 v = uView * w;
  vViewDepth = v.z;
  float far = length(root - uCameraPos);
  vFade = 1.0 - smoothstep(uReach * 0.55, uReach, far);
  gl_Position = uProj * v;
}
