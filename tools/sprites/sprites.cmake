# Sprite rasterising: SVG sources become PNG resources in the generated content root at build
# time, with rsvg-convert (librsvg2-bin).
#
# redhood_rasterise_sprites(TARGET SOURCE_DIRS dir... OUTPUT_DIRS dir... [ZOOM factor])
# Every *.svg directly in the i-th source folder becomes <name>.png in the i-th output folder,
# at the size the SVG gives times ZOOM (default 1; 1.5 keeps a picture drawn for 720p sharp on a
# 1080p screen). TARGET is a custom target that builds them all (part of `all`).

if(NOT DEFINED REDHOOD_GENERATED_CONTENT_DIR)
  set(REDHOOD_GENERATED_CONTENT_DIR ${PROJECT_BINARY_DIR}/generated)
endif()

find_program(REDHOOD_RSVG_CONVERT rsvg-convert)

function(redhood_rasterise_sprites target)
  cmake_parse_arguments(ARG "" "ZOOM" "SOURCE_DIRS;OUTPUT_DIRS" ${ARGN})
  if(NOT ARG_ZOOM)
    set(ARG_ZOOM 1)
  endif()
  list(LENGTH ARG_SOURCE_DIRS source_count)
  list(LENGTH ARG_OUTPUT_DIRS output_count)
  if(NOT source_count EQUAL output_count)
    message(FATAL_ERROR "redhood_rasterise_sprites(${target}): ${source_count} source folders but ${output_count} output folders")
  endif()
  if(NOT REDHOOD_RSVG_CONVERT)
    message(WARNING "rsvg-convert not found (package librsvg2-bin, see tools/setup-deps.sh): "
                    "${target} builds no sprites and the game shows plain rectangles instead")
    add_custom_target(${target})
    return()
  endif()
  set(outputs)
  math(EXPR last "${source_count} - 1")
  foreach(index RANGE ${last})
    list(GET ARG_SOURCE_DIRS ${index} source_dir)
    list(GET ARG_OUTPUT_DIRS ${index} output_dir)
    file(GLOB svgs CONFIGURE_DEPENDS ${source_dir}/*.svg)
    foreach(svg ${svgs})
      get_filename_component(stem ${svg} NAME_WE)
      set(png ${output_dir}/${stem}.png)
      add_custom_command(
        OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
        COMMAND ${REDHOOD_RSVG_CONVERT} --format=png --zoom=${ARG_ZOOM} --output=${png} ${svg}
        DEPENDS ${svg}
        COMMENT "Rasterising ${stem}.svg"
        VERBATIM)
      list(APPEND outputs ${png})
    endforeach()
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()
