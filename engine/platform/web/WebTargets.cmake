# The browser build's libraries, under the names the desktop build's find_package and pkg-config
# calls give them, so engine/ and game/ link the same targets on both. TRUCK_WEB_DEPS is the prefix
# scripts/web built them into (from Debian's source packages).
set(TRUCK_WEB_DEPS "" CACHE PATH "Prefix of the libraries built for the browser (scripts/web)")
if(NOT EXISTS "${TRUCK_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "TRUCK_WEB_DEPS (${TRUCK_WEB_DEPS}) has no libSDL2.a: run scripts/web")
endif()
set(_inc ${TRUCK_WEB_DEPS}/include)
# Stand-ins for headers this toolchain lacks or names otherwise (<coroutine>, <epoxy/gl.h>).
include_directories(BEFORE ${CMAKE_CURRENT_LIST_DIR}/include)
# Clang 14 warns on every coroutine that its traits come from std::experimental (above), and on
# private fields that only the desktop's code paths use.
add_compile_options(-Wno-deprecated-experimental-coroutine -Wno-unused-private-field)
set(_lib ${TRUCK_WEB_DEPS}/lib)

function(truck_web_target name)
  cmake_parse_arguments(ARG "" "" "INCLUDES;LIBS;DEFINES;OPTIONS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${ARG_INCLUDES}"
    INTERFACE_LINK_LIBRARIES "${ARG_LIBS}"
    INTERFACE_COMPILE_DEFINITIONS "${ARG_DEFINES}"
    INTERFACE_LINK_OPTIONS "${ARG_OPTIONS}")
endfunction()

add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)
truck_web_target(nlohmann_json::nlohmann_json INCLUDES ${_inc})
# Debian's spdlog uses the separate fmt; both header-only here.
truck_web_target(spdlog::spdlog INCLUDES ${_inc} DEFINES SPDLOG_FMT_EXTERNAL FMT_HEADER_ONLY)
truck_web_target(CLI11::CLI11 INCLUDES ${_inc})
# The glTF reader's one implementation file, built by scripts/web; images stay undecoded (the
# model loader keeps them as names), so no stb.
truck_web_target(TinyGLTF::TinyGLTF INCLUDES ${_inc} LIBS ${_lib}/libtinygltf.a
  DEFINES TINYGLTF_NO_STB_IMAGE TINYGLTF_NO_STB_IMAGE_WRITE)
truck_web_target(PkgConfig::VORBIS INCLUDES ${_inc}
  LIBS ${_lib}/libvorbisfile.a ${_lib}/libvorbisenc.a ${_lib}/libvorbis.a ${_lib}/libogg.a)
truck_web_target(pugixml::pugixml INCLUDES ${_inc} LIBS ${_lib}/libpugixml.a)
truck_web_target(SQLite::SQLite3 INCLUDES ${_inc} LIBS ${_lib}/libsqlite3.a)
truck_web_target(SDL2::SDL2 INCLUDES ${_inc} ${_inc}/SDL2 LIBS ${_lib}/libSDL2.a)
truck_web_target(PkgConfig::SDL2TTF INCLUDES ${_inc} LIBS ${_lib}/libSDL2_ttf.a ${_lib}/libfreetype.a)
truck_web_target(PkgConfig::SDL2IMAGE INCLUDES ${_inc} LIBS ${_lib}/libSDL2_image.a)
# WebGL 2 through Emscripten's GLES 3 headers; the epoxy/gl.h beside this file maps the few
# libepoxy calls the renderer makes.
truck_web_target(PkgConfig::EPOXY OPTIONS -sMAX_WEBGL_VERSION=2 -sMIN_WEBGL_VERSION=2)
set(BULLET_INCLUDE_DIRS ${_inc}/bullet)
set(BULLET_LIBRARIES ${_lib}/libBulletDynamics.a ${_lib}/libBulletCollision.a ${_lib}/libLinearMath.a)
# Emscripten's own OpenAL over Web Audio: nothing to build.
set(OPENAL_INCLUDE_DIR "")
set(OPENAL_LIBRARY -lopenal)
