# What makes a shared object a module of the application. Used by the
# project's own build (AppModule.cmake) and installed with the CMake package,
# so that a module built outside the project is built the same way.

# Modules must really unload: whatever goes into one is compiled without GNU
# unique symbols, which would keep its file loaded (only GCC makes them, and
# only GCC knows the flag), and with nothing visible outside it but the
# entry; it is linked with every symbol bound at load, and with the C
# library even when it calls nothing of it (a shared object that names no C
# library is taken for a broken one by the packaging checks). The weak
# references of the compiler's start files that nothing defines (the
# transactional memory clone table, gprof's start) are bound to nothing
# when it is linked, rather than looked for in vain through every library
# of the process at every load (8 k instructions a module). Sets <all> to the
# compile flags for every compiler, <gcc> to those for GCC only and <link>
# to the link flags; modcall.pc hands the same flags to builds without CMake.
macro(modcall_module_flags all gcc link)
  set(${all} -fvisibility=hidden -fvisibility-inlines-hidden)
  set(${gcc} -fno-gnu-unique)
  set(${link} -Wl,-z,now -Wl,-z,nodynamic-undefined-weak
              -Wl,--push-state,--no-as-needed,-lc,--pop-state)
endmacro()

function(modcall_module_compile_options target)
  modcall_module_flags(all gcc link)
  target_compile_options(${target} PRIVATE "$<$<CXX_COMPILER_ID:GNU>:${gcc}>" ${all})
endfunction()

# modcall_module_properties(<target> <entry> <rpath>)
#
# Makes the MODULE library <target> the file <entry>.so, exporting nothing
# but its entry <entry>, compiled as above, linked without nodelete, and
# finding the run-time's libraries through <rpath> (relative to $ORIGIN, so
# that a module tree can be moved as a whole).
function(modcall_module_properties target entry rpath)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.exports)
  file(WRITE ${script} "{ global: ${entry}; local: *; };\n")
  modcall_module_compile_options(${target})
  modcall_module_flags(all gcc link)
  target_link_options(${target} PRIVATE -Wl,--version-script=${script} ${link})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX ".so" OUTPUT_NAME ${entry}
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "${rpath}")
endfunction()

# modcall_check_entry(<target> <entry>)
#
# Fails the build of the module <target> unless its file exports <entry> and
# nothing else; the message names the entry that the sources define instead,
# and the file is removed, so that the next build tries again.
function(modcall_check_entry target entry)
  _modcall_nm(nm)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DFILE=$<TARGET_FILE:${target}> -DENTRY=${entry} -DNM=${nm}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ModcallCheckEntry.cmake
    VERBATIM)
endfunction()

# The nm that lists a module's symbols, in <out>.
function(_modcall_nm out)
  set(nm "${CMAKE_NM}")
  if(NOT nm)
    find_program(MODCALL_NM nm REQUIRED)
    set(nm "${MODCALL_NM}")
  endif()
  set(${out} "${nm}" PARENT_SCOPE)
endfunction()
