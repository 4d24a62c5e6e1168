/*
 * Turns the embedded stage files into text ready to compile and lists the programs to build from
 * them. Assemble writes the version line, then the defines, then the file with its includes
 * expanded in place. Programs pairs stage files with the defines that select each shader's
 * variant. Errors come back as an empty result with a message in error.
 */
#include "engine/render/ShaderSource.h"

#include "engine/render/Shader.h"

namespace eng::shader_source {

const std::vector<ShaderFile>& Files() { return detail::EmbeddedShaderFiles(); }

const char* Find(std::string_view file) {
  for (const ShaderFile& f : Files())
    if (file == f.name) return f.text;
  return nullptr;
}

namespace {

// Appends text with its #include lines replaced; depth guards against a file including itself.
bool Expand(std::string_view file, int depth, std::string& out, std::string& error) {
  const char* text = Find(file);
  if (!text) {
    error = "no shader file \"" + std::string(file) + "\"";
    return false;
  }
  // The outermost file has depth 0, so nine levels may nest; a file that includes itself stops at
  // depth 9 instead of recursing for ever.
  if (depth > 8) {
    error = "includes nest too deep at \"" + std::string(file) + "\" (does it include itself?)";
    return false;
  }
  std::string_view rest(text);
  while (!rest.empty()) {
    // On a last line without a newline nl is npos: substr then takes all that is left, and rest
    // becomes empty to end the loop.
    size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    // Only a directive at the very start of the line, with one space before the quote, is
    // expanded; an indented one is copied through as it is.
    if (line.rfind("#include \"", 0) == 0) {
      // The prefix is 10 characters long, so the name starts at index 10. For #include "x.glsl"
      // the closing quote is at 16 and the name is the 6 characters between.
      size_t end = line.find('"', 10);
      if (end == std::string_view::npos) {
        error = std::string(file) + ": an #include without its closing quote";
        return false;
      }
      if (!Expand(line.substr(10, end - 10), depth + 1, out, error)) return false;
      continue;
    }
    out.append(line);
    // Added even after a last line that had none, so an included file never runs into the line
    // that follows its include.
    out.push_back('\n');
  }
  return true;
}

}  // namespace

std::string Assemble(std::string_view file, GlslDialect dialect, std::string_view defines, std::string& error) {
  std::string out = dialect == GlslDialect::Desktop330
                        ? "#version 330 core\n"
                        : "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n";
  // GLSL wants #version before anything else, and the defines must precede the file text whose
  // conditionals test them.
  out.append(defines);
  // A failed expansion may have appended part of the text already; returning an empty string drops
  // it.
  if (!Expand(file, 0, out, error)) return {};
  return out;
}

namespace {
// Every non-empty result ends in a newline, so further defines can be appended directly.
const char* Defines(ShaderKind k) {
  switch (k) {
    case ShaderKind::Standard: return "#define LIT\n";
    case ShaderKind::UnlitColor: return "#define KIND_UNLIT_COLOR\n";
    case ShaderKind::UnlitTexture: return "";
    case ShaderKind::TransparentDiffuse: return "#define LIT\n";
    case ShaderKind::Blend2: return "#define LIT\n#define KIND_BLEND2\n";
    case ShaderKind::Snow: return "#define LIT\n#define KIND_SNOW\n";
    case ShaderKind::Particles: return "";
    case ShaderKind::Skidmarks: return "";
    case ShaderKind::Terrain: return "#define LIT\n#define KIND_TERRAIN\n";
    case ShaderKind::Water: return "#define LIT\n#define KIND_WATER\n";
  }
  return "";
}
}  // namespace

const std::vector<ShaderProgramSource>& Programs() {
  static const std::vector<ShaderProgramSource> programs = [] {
    std::vector<ShaderProgramSource> p;
    // Each built-in shader, then its cut-out variant ("Standard/cutout").
    for (Shader* s : Shader::All()) {
      // Particles are lit, soft-edged sprites with a fragment stage of their own.
      const char* fragment = s->kind() == ShaderKind::Particles ? "particle.frag" : "lit.frag";
      p.push_back({s->name(), "lit.vert", fragment, Defines(s->kind())});
      // "Snow/cutout", for example, gets LIT, KIND_SNOW and CUTOUT, one define per line.
      p.push_back({s->name() + "/cutout", "lit.vert", fragment, std::string(Defines(s->kind())) + "#define CUTOUT\n"});
    }
    p.push_back({"shadow", "shadow.vert", "shadow.frag", ""});
    p.push_back({"sky", "sky.vert", "sky.frag", ""});
    p.push_back({"precipitation", "precipitation.vert", "precipitation.frag", ""});
    p.push_back({"grass", "grass.vert", "grass.frag", ""});
    // The passes after the scene (PostProcess.h).
    p.push_back({"post/bright", "post.vert", "post.frag", "#define BRIGHT\n"});
    p.push_back({"post/blur", "post.vert", "post.frag", "#define BLUR\n"});
    p.push_back({"post/composite", "post.vert", "post.frag", "#define COMPOSITE\n"});
    return p;
  }();
  return programs;
}

}  // namespace eng::shader_source
