# Helpers shared by the engine, game, app and test folders.

# redhood_library(NAME DIR [DEPS targets...])
# A static library of every .cpp directly in DIR (relative to the source root).
function(redhood_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# redhood_test(NAME DIR [DEPS targets...])
# One test program of every .cpp in DIR and its subfolders, run by CTest.
function(redhood_test name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    REDHOOD_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    REDHOOD_BINARY_DIR="${PROJECT_BINARY_DIR}")
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "MESA_SHADER_CACHE_DISABLE=true;REDHOOD_CONTENT=${PROJECT_SOURCE_DIR}/content"
    TIMEOUT 600)
endfunction()
