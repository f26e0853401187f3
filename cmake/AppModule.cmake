# add_app_module(<target> ENTRY <id> DIR <dir below the tree> SOURCES ...
#                [TREE <module tree>] [LIBS ...])
#
# Builds one loadable module of the application: <tree>/<dir>/<id>.so,
# exporting nothing but its entry <id>. Modules must really unload, so they
# are compiled without GNU unique symbols and linked without nodelete.
function(add_app_module target)
  cmake_parse_arguments(M "" "ENTRY;DIR;TREE" "SOURCES;LIBS" ${ARGN})
  if(NOT M_TREE)
    set(M_TREE ${APP_MODULE_TREE})
  endif()
  set(out_dir ${M_TREE})
  if(M_DIR)
    set(out_dir ${M_TREE}/${M_DIR})
  endif()

  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.exports)
  file(WRITE ${script} "{ global: ${M_ENTRY}; local: *; };\n")

  add_library(${target} MODULE ${M_SOURCES})
  target_link_libraries(${target} PRIVATE modcall ${M_LIBS})
  target_compile_options(${target} PRIVATE -fno-gnu-unique -fvisibility=hidden
                                           -fvisibility-inlines-hidden)
  target_link_options(${target} PRIVATE -Wl,--version-script=${script}
                      -Wl,-z,now)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})

  # The run-time library sits at the root of the production tree; a module
  # finds it relative to itself, so the tree can be copied anywhere.
  file(RELATIVE_PATH up ${out_dir} ${APP_MODULE_TREE})
  if(up STREQUAL "")
    set(up ".")
  endif()
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX ".so" OUTPUT_NAME ${M_ENTRY}
    LIBRARY_OUTPUT_DIRECTORY ${out_dir}
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "$ORIGIN/${up}")
endfunction()
