# The project's own modules and the static libraries that go into them. What
# makes a module is ModcallModule.cmake's, which the installed package shares.
include(${CMAKE_CURRENT_LIST_DIR}/ModcallModule.cmake)

# add_app_module_library(<target> STATIC <sources>...)
#
# A static library of code that modules link, compiled as a module is.
function(add_app_module_library target kind)
  if(NOT kind STREQUAL "STATIC")
    message(FATAL_ERROR "add_app_module_library(${target}): only a STATIC library can go into a "
                        "module, or it would outlive the module's unload")
  endif()
  add_library(${target} STATIC ${ARGN})
  modcall_module_compile_options(${target})
endfunction()

# add_app_module(<target> ENTRY <id> DIR <dir below the tree> SOURCES ...
#                [TREE <module tree>] [LIBS ...])
#
# Builds one loadable module of the application: <tree>/<dir>/<id>.so, made
# a module by modcall_module_properties. A module of the production tree must
# export its entry alone, and is installed at the same place below the
# installed tree (the test trees hold broken modules on purpose).
function(add_app_module target)
  cmake_parse_arguments(M "" "ENTRY;DIR;TREE" "SOURCES;LIBS" ${ARGN})
  if(NOT M_TREE)
    set(M_TREE ${APP_MODULE_TREE})
  endif()
  set(out_dir ${M_TREE})
  set(install_dir ${APP_INSTALL_MODULEDIR})
  if(M_DIR)
    set(out_dir ${M_TREE}/${M_DIR})
    set(install_dir ${APP_INSTALL_MODULEDIR}/${M_DIR})
  endif()

  add_library(${target} MODULE ${M_SOURCES})
  target_link_libraries(${target} PRIVATE modcall ${M_LIBS})

  # The run-time library sits at the root of the production tree; a module
  # finds it relative to itself, so the tree can be copied anywhere.
  file(RELATIVE_PATH up ${out_dir} ${APP_MODULE_TREE})
  if(up STREQUAL "")
    set(up ".")
  endif()
  modcall_module_properties(${target} ${M_ENTRY} "$ORIGIN/${up}")
  set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${out_dir})

  if(M_TREE STREQUAL APP_MODULE_TREE)
    modcall_check_entry(${target} ${M_ENTRY})
    install(TARGETS ${target} LIBRARY DESTINATION ${install_dir})
  endif()
endfunction()

# add_app_screen_set(<file>)
#
# A screen set's file, <file> a path below the current source folder that
# is its place in the module tree (PGMS/KST/KSTP2210.toml): copied there
# whenever it changes, and installed at the same place below the installed
# tree.
function(add_app_screen_set file)
  configure_file(${file} ${APP_MODULE_TREE}/${file} COPYONLY)
  get_filename_component(dir ${file} DIRECTORY)
  install(FILES ${file} DESTINATION ${APP_INSTALL_MODULEDIR}/${dir})
endfunction()

# app_shared_library_exports(<target> <namespace>... [ENTRIES <name>...])
#
# A shared library of the project that every module and host of a process
# shares (the run-time, the screen service) exports its own namespaces and
# nothing else: the inline and template code it instantiates from the
# standard library and Boost stays inside it, so a process start has
# thousands fewer symbols to look up, and its calls to its own functions are
# bound when it is linked. ENTRIES are plain C entries that it exports too,
# for what loads it by name.
function(app_shared_library_exports target)
  cmake_parse_arguments(E "" "" "ENTRIES" ${ARGN})
  set(patterns "")
  foreach(entry ${E_ENTRIES})
    string(APPEND patterns "    ${entry};\n")
  endforeach()
  string(APPEND patterns "    extern \"C++\" {\n")
  foreach(ns ${E_UNPARSED_ARGUMENTS})
    # Unquoted, so that they are patterns; `?` stands for the spaces.
    foreach(prefix "" "typeinfo?for?" "typeinfo?name?for?" "vtable?for?" "VTT?for?")
      string(APPEND patterns "      ${prefix}${ns}::*;\n")
    endforeach()
  endforeach()
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.exports)
  file(WRITE ${script} "{\n  global:\n${patterns}    };\n  local: *;\n};\n")
  target_link_options(${target} PRIVATE -Wl,--version-script=${script} -Wl,-Bsymbolic-functions)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
endfunction()

# app_library_loaded_beside_runtime(<target> <entry> <loader> <definition>)
#
# <target>, a MODULE library that links nothing of the project's, is loaded
# from beside the run-time's own file (modcall::entry_beside_runtime) by a
# module or a program that lies elsewhere, the first time it is needed: it
# exports <entry> alone, calls its own functions as it was linked, stays
# once loaded, and sits at the root of the module tree in the build and in
# the install. Its loader's source <loader> knows its file's name as
# <definition>.
function(app_library_loaded_beside_runtime target entry loader definition)
  set(exports ${CMAKE_CURRENT_BINARY_DIR}/${target}.exports)
  file(WRITE ${exports} "{ global: ${entry}; local: *; };\n")
  target_link_options(${target} PRIVATE -Wl,--version-script=${exports}
                                        -Wl,-Bsymbolic-functions -Wl,-z,nodelete)
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${APP_MODULE_TREE}
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "$ORIGIN")
  # Appended: one loader may load several such libraries.
  set_property(SOURCE ${loader} APPEND PROPERTY
    COMPILE_DEFINITIONS ${definition}="$<TARGET_FILE_NAME:${target}>")
  install(TARGETS ${target} LIBRARY DESTINATION ${APP_INSTALL_MODULEDIR})
endfunction()

# app_library_loaded_beside(<target> <owner> <entry> <loader> <definition>)
#
# The same for <target> loaded by the shared library <owner>, which sits at
# the root of the module tree too, from beside its own file
# (modcall::entry_beside); <target> links <owner>, and whatever links
# <owner> is built with <target>.
function(app_library_loaded_beside target owner entry loader definition)
  # The owner's file itself rather than its target, so that <target> takes
  # none of what the owner passes on to its users, among them <target>.
  target_link_libraries(${target} PRIVATE $<TARGET_FILE:${owner}>)
  add_dependencies(${target} ${owner})
  app_library_loaded_beside_runtime(${target} ${entry} ${loader} ${definition})
  add_library(${owner}_with_${target} INTERFACE)
  add_dependencies(${owner}_with_${target} ${target})
  target_link_libraries(${owner} INTERFACE $<BUILD_INTERFACE:${owner}_with_${target}>)
endfunction()
