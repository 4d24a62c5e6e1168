#include "engine/render/Window.h"

namespace eng {

// WebGL 2 speaks GLSL ES 3.00, which has no default float precision in fragment shaders.
const char* Window::shaderPrologue() {
  return "#version 300 es\n"
         "precision highp float;\n"
         "precision highp int;\n"
         "precision highp sampler2D;\n";
}

bool Window::glslEs() { return true; }

}  // namespace eng
