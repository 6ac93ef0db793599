# Shape meshing: content/shapes/<Model>.yaml becomes resources/Meshes/<Model>/<Part>.mesh in the
# generated content root at build time, with the mesher in this folder.
#
# redhood_mesh_shapes(TARGET SOURCE_DIR dir OUTPUT_DIR generated-root)
# Every *.yaml directly in SOURCE_DIR is meshed by one build step of its own, redone when that
# file or the mesher changes (a stamp per model stands for its parts, whose names are in the file).
# TARGET is a custom target that builds them all (part of `all`).

if(NOT DEFINED REDHOOD_GENERATED_CONTENT_DIR)
  set(REDHOOD_GENERATED_CONTENT_DIR ${PROJECT_BINARY_DIR}/generated)
endif()
if(NOT TARGET redhood_mesh_shapes)
  add_subdirectory(${CMAKE_CURRENT_LIST_DIR} ${PROJECT_BINARY_DIR}/tools/shapes)
endif()

function(redhood_mesh_shapes target)
  cmake_parse_arguments(ARG "" "SOURCE_DIR;OUTPUT_DIR" "" ${ARGN})
  file(GLOB models CONFIGURE_DEPENDS ${ARG_SOURCE_DIR}/*.yaml)
  set(stamps)
  foreach(model ${models})
    get_filename_component(stem ${model} NAME_WE)
    file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${model})
    set(stamp ${PROJECT_BINARY_DIR}/tools/shapes/stamps/${target}/${stem}.stamp)
    add_custom_command(
      OUTPUT ${stamp}
      COMMAND redhood_mesh_shapes --out ${ARG_OUTPUT_DIR} --stamp ${stamp} ${shown}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      DEPENDS ${model} redhood_mesh_shapes
      COMMENT "Meshing ${shown}"
      VERBATIM)
    list(APPEND stamps ${stamp})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${stamps})
endfunction()
