#pragma once
// The GLSL the renderer compiles. Stage files live in engine/render/shaders/ (built into the
// library as text); a program is one vertex and one fragment file plus a few #define lines. The
// same files serve desktop GL 3.3 and GLSL ES 3.00 (phones, the browser): Assemble puts the
// dialect's version line and precision in front and replaces `#include "x.glsl"` lines.
#include <string>
#include <string_view>
#include <vector>

namespace eng {

struct ShaderFile {
  const char* name;  // "lit.frag"
  const char* text;
};

enum class GlslDialect { Desktop330, Es300 };

// One GPU program the renderer builds.
struct ShaderProgramSource {
  std::string name;      // "Standard", "shadow", "sky"
  std::string vertex;    // file names
  std::string fragment;
  std::string defines;   // "#define LIT\n..."
};

namespace shader_source {
const std::vector<ShaderFile>& Files();
// Null when there is no such file.
const char* Find(std::string_view file);
// The text to compile, or "" with error set (missing file or include, an include loop).
std::string Assemble(std::string_view file, GlslDialect dialect, std::string_view defines, std::string& error);
// Every program the renderer makes: one per built-in shader and its cut-out variant
// ("Standard/cutout": alpha cut-out and dithered fade), then the shadow caster, the sky and the
// passes after the scene ("post/bright", "post/blur", "post/composite").
const std::vector<ShaderProgramSource>& Programs();
}  // namespace shader_source

namespace detail {
const std::vector<ShaderFile>& EmbeddedShaderFiles();  // generated
}

}  // namespace eng
