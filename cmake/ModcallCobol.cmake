# modcall_add_cobol_module(<ENTRY> [DIR <folder below the module root>] <sources>...)
#
# Builds the COBOL module <ENTRY>.so with cobc -m in
# ${CMAKE_CURRENT_BINARY_DIR}/modules/<folder>, as modcall_add_module does a
# C++ one; the target is named <ENTRY>. The sources find the copybooks of the
# records (COPY "CHILD-AREA.cpy".) in MODCALL_COPYBOOK_DIR; MODCALL_COBC_FLAGS
# are given to cobc besides. The program whose PROGRAM-ID is <ENTRY> must be
# among those the file exports, or the build fails naming what it exports.
function(modcall_add_cobol_module entry)
  cmake_parse_arguments(M "" "DIR" "" ${ARGN})
  if(NOT M_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "modcall_add_cobol_module(${entry}): no sources")
  endif()
  find_program(MODCALL_COBC cobc)
  if(NOT MODCALL_COBC)
    message(FATAL_ERROR "modcall_add_cobol_module(${entry}): GnuCOBOL's cobc is not found "
                        "(Debian: apt install gnucobol3; or set MODCALL_COBC)")
  endif()
  list(TRANSFORM M_UNPARSED_ARGUMENTS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/
       REGEX "^[^/]")
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/modules/${M_DIR})
  set(out ${dir}/${entry}.so)
  _modcall_nm(nm)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${MODCALL_COBC} -m ${MODCALL_COBC_FLAGS} -I ${MODCALL_COPYBOOK_DIR} -o ${out}
            ${M_UNPARSED_ARGUMENTS}
    COMMAND ${CMAKE_COMMAND} -DFILE=${out} -DENTRY=${entry} -DNM=${nm} -DAMONG=ON
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ModcallCheckEntry.cmake
    DEPENDS ${M_UNPARSED_ARGUMENTS} ${MODCALL_COPYBOOKS}
    COMMENT "cobc ${entry}"
    VERBATIM)
  add_custom_target(${entry} ALL DEPENDS ${out})
endfunction()
