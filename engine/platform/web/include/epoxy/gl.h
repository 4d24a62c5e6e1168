#pragma once
// The browser build's stand-in for libepoxy: WebGL 2 is OpenGL ES 3.0, whose functions Emscripten
// links directly, so there is nothing to load. The renderer uses only calls GLES 3.0 has.
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>

#include <emscripten/html5_webgl.h>

#include <cstring>

// The renderer asks for OpenGL 3.3 core; WebGL 2 offers everything it uses of that (the shaders
// are compiled in their GLSL ES 3.00 form), so it counts as 33 here.
inline int epoxy_gl_version() { return 33; }

// WebGL extensions must be switched on before use; asking for one does that.
inline bool epoxy_has_gl_extension(const char* name) {
  if (std::strncmp(name, "GL_", 3) == 0) name += 3;
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ctx = emscripten_webgl_get_current_context();
  return ctx != 0 && emscripten_webgl_enable_extension(ctx, name);
}
