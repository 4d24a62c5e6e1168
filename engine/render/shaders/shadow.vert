// Shadow casters into one cascade of the sun's shadow map: depth only, the same model matrix
// attributes as the camera pass.
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec2 aUV;
layout(location = 5) in vec4 aModel0;
layout(location = 6) in vec4 aModel1;
layout(location = 7) in vec4 aModel2;
layout(location = 8) in vec4 aModel3;
uniform mat4 uLightViewProj;
out vec2 vUV;
void main() {
  vUV = aUV;
  gl_Position = uLightViewProj * (mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPos, 1.0));
}
