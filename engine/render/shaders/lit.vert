// Every mesh drawn in the camera's pass. The model matrix comes in as four vertex attributes:
// per instance from a buffer when many copies of one mesh are drawn at once, or as a constant
// attribute value for a single draw.
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec2 aUV2;
layout(location = 5) in vec4 aModel0;
layout(location = 6) in vec4 aModel1;
layout(location = 7) in vec4 aModel2;
layout(location = 8) in vec4 aModel3;
uniform mat4 uView;
uniform mat4 uProj;
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;
out float vViewDepth;
#if defined(KIND_WATER)
#include "wake.glsl"
#endif
void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  // Inverse transpose of a rotation times a scale: each column over its squared length, so
  // normals stay perpendicular under non-uniform scale (the fragment stage normalises).
  mat3 m = mat3(model);
  mat3 normalMat = mat3(m[0] / max(dot(m[0], m[0]), 1e-12), m[1] / max(dot(m[1], m[1]), 1e-12),
                        m[2] / max(dot(m[2], m[2]), 1e-12));
  vec4 w = model * vec4(aPos, 1.0);
#if defined(KIND_WATER)
  // The bow waves stand up out of the surface (where its grid is fine enough to show them).
  if (uWakeCount > 0) w.y += Wake(w.xz).x;
#endif
  vWorldPos = w.xyz;
  vec4 v = uView * w;
  vViewDepth = v.z;
  vNormal = normalMat * aNormal;
  vUV = aUV;
  vColor = aColor;
  gl_Position = uProj * v;
}
