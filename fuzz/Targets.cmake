# The fuzz targets: name, harness source and the project libraries it drives. Used by
# fuzz/CMakeLists.txt (libFuzzer builds) and tests/CMakeLists.txt (replay of stored inputs).
set(TRUCK_FUZZ_TARGETS lang scene remote_config script model)
set(TRUCK_FUZZ_LIBS_lang truck_game)
set(TRUCK_FUZZ_LIBS_scene truck_game)
set(TRUCK_FUZZ_LIBS_remote_config eng_services)
set(TRUCK_FUZZ_LIBS_script truck_sim)
set(TRUCK_FUZZ_LIBS_model eng_render)

# truck_fuzz_harness(<exe> <target> <extra sources...>): the harness of <target> in an executable.
function(truck_fuzz_harness exe target)
  add_executable(${exe} ${CMAKE_SOURCE_DIR}/fuzz/targets/${target}_fuzz.cpp
    ${CMAKE_SOURCE_DIR}/fuzz/targets/FuzzSupport.cpp ${ARGN})
  target_include_directories(${exe} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${exe} PRIVATE TRUCK_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_link_libraries(${exe} PRIVATE ${TRUCK_FUZZ_LIBS_${target}} truck_warnings)
endfunction()
