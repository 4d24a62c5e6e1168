# Writes OUT: a C++ table of every file under DIR (the shader stages and their includes), so the
# game carries its shaders inside the binary and the browser build gets the very same text.
# Run at build time: cmake -DDIR=... -DOUT=... -P EmbedShaders.cmake
file(GLOB files RELATIVE ${DIR} ${DIR}/*.glsl ${DIR}/*.vert ${DIR}/*.frag)
list(SORT files)
set(body "// Made by engine/render/EmbedShaders.cmake from engine/render/shaders; do not edit.\n")
string(APPEND body "#include \"engine/render/ShaderSource.h\"\n\nnamespace eng::detail {\n")
string(APPEND body "const std::vector<ShaderFile>& EmbeddedShaderFiles() {\n  static const std::vector<ShaderFile> files = {\n")
foreach(f ${files})
  file(READ ${DIR}/${f} text)
  string(APPEND body "    {\"${f}\", R\"GLSL(${text})GLSL\"},\n")
endforeach()
string(APPEND body "  };\n  return files;\n}\n}  // namespace eng::detail\n")
# Rewritten only when it changes, so an untouched shader set does not rebuild the library.
if(EXISTS ${OUT})
  file(READ ${OUT} old)
  if(old STREQUAL body)
    return()
  endif()
endif()
file(WRITE ${OUT} "${body}")
