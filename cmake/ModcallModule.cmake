# What makes a shared object a module of the application. Used by the
# project's own build (AppModule.cmake) and installed with the CMake package,
# so that a module built outside the project is built the same way.

# Modules must really unload: whatever goes into one is compiled without GNU
# unique symbols, which would keep its file loaded (only GCC makes them, and
# only GCC knows the flag), and with nothing visible outside it but the
# entry; it is linked with every symbol bound at load. Sets <all> to the
# compile flags for every compiler, <gcc> to those for GCC only and <link>
# to the link flags; modcall.pc hands the same flags to builds without CMake.
macro(modcall_module_flags all gcc link)
  set(${all} -fvisibility=hidden -fvisibility-inlines-hidden)
  set(${gcc} -fno-gnu-unique)
  set(${link} -Wl,-z,now)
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
