# Modules must really unload: whatever goes into one is compiled without GNU
# unique symbols, which would keep its file loaded (only GCC makes them), and
# with nothing visible outside it but the entry.
function(_app_module_compile_options target)
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>
                                           -fvisibility=hidden -fvisibility-inlines-hidden)
endfunction()

# add_app_module_library(<target> STATIC <sources>...)
#
# A static library of code that modules link, compiled as a module is.
function(add_app_module_library target kind)
  if(NOT kind STREQUAL "STATIC")
    message(FATAL_ERROR "add_app_module_library(${target}): only a STATIC library can go into a "
                        "module, or it would outlive the module's unload")
  endif()
  add_library(${target} STATIC ${ARGN})
  _app_module_compile_options(${target})
endfunction()

# add_app_module(<target> ENTRY <id> DIR <dir below the tree> SOURCES ...
#                [TREE <module tree>] [LIBS ...])
#
# Builds one loadable module of the application: <tree>/<dir>/<id>.so,
# exporting nothing but its entry <id>, compiled as above and linked without
# nodelete.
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
  _app_module_compile_options(${target})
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
