// Every program the renderer builds, assembled as the renderer assembles it, must compile as
// desktop GLSL 3.30 and as GLSL ES 3.00 (the phone and browser builds share the files). Checked
// with Debian's glslangValidator (glslang-tools in scripts/deps), so it needs no GPU.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "engine/render/ShaderSource.h"

using namespace eng;

namespace {

bool HaveValidator() { return std::system("glslangValidator --version > /dev/null 2>&1") == 0; }

// "" when the source compiles, else the validator's complaint.
std::string Validate(const std::string& source, const std::string& stageFile, const std::string& tag) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("truck_shaders_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string ext = fs::path(stageFile).extension().string();  // ".vert" / ".frag": the stage
  const fs::path file = dir / (tag + ext);
  const fs::path log = dir / (tag + ext + ".log");
  std::ofstream(file) << source;
  const std::string cmd = "glslangValidator '" + file.string() + "' > '" + log.string() + "' 2>&1";
  const int rc = std::system(cmd.c_str());
  std::string out;
  if (rc != 0) {
    std::ifstream in(log);
    out.assign(std::istreambuf_iterator<char>(in), {});
    if (out.empty()) out = "glslangValidator failed with status " + std::to_string(rc);
  }
  fs::remove(file);
  fs::remove(log);
  return out;
}

}  // namespace

TEST(Shaders, ValidInBothDialects) {
  ASSERT_TRUE(HaveValidator()) << "glslangValidator is missing: run scripts/deps (package glslang-tools)";
  std::set<std::string> used;
  int checked = 0;
  for (const ShaderProgramSource& p : shader_source::Programs()) {
    for (const std::string* stage : {&p.vertex, &p.fragment}) {
      used.insert(*stage);
      for (GlslDialect d : {GlslDialect::Desktop330, GlslDialect::Es300}) {
        std::string error;
        const std::string src = shader_source::Assemble(*stage, d, p.defines, error);
        ASSERT_FALSE(src.empty()) << p.name << " " << *stage << ": " << error;
        std::string tag = p.name + "_" + (d == GlslDialect::Es300 ? "es" : "gl");
        for (char& c : tag)
          if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        const std::string complaint = Validate(src, *stage, tag);
        EXPECT_EQ(complaint, "") << p.name << " (" << *stage << ", " << (d == GlslDialect::Es300 ? "ES 3.00" : "GLSL 3.30")
                                 << ") does not compile";
        ++checked;
      }
    }
  }
  EXPECT_GE(checked, 4 * 11);
  // Every stage file is part of some program, so none is left untested.
  for (const ShaderFile& f : shader_source::Files()) {
    const std::string name = f.name;
    if (name.ends_with(".vert") || name.ends_with(".frag")) EXPECT_TRUE(used.count(name)) << name << " is in no program";
  }
}

TEST(Shaders, AssembleReportsMissingFilesAndIncludes) {
  std::string error;
  EXPECT_EQ(shader_source::Assemble("nope.frag", GlslDialect::Desktop330, "", error), "");
  EXPECT_NE(error.find("nope.frag"), std::string::npos);
  // The lit stage pulls the shared part in: no #include line is left for the compiler.
  error.clear();
  std::string es = shader_source::Assemble("lit.frag", GlslDialect::Es300, "#define LIT\n", error);
  ASSERT_NE(es, "") << error;
  EXPECT_EQ(es.rfind("#version 300 es\n", 0), 0u);
  EXPECT_EQ(es.find("#include"), std::string::npos);
  EXPECT_NE(es.find("vec3 ToneMap("), std::string::npos);
  EXPECT_NE(es.find("#define LIT\n"), std::string::npos);
}
