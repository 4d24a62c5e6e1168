/*
 * Fixes the shader dialect Window reports to desktop GLSL 3.30 core.
 */
#include "engine/render/Window.h"

namespace eng {

const char* Window::shaderPrologue() { return "#version 330 core\n"; }

bool Window::glslEs() { return false; }

}  // namespace eng
