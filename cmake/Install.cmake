# Where an install puts things. Every place is relative to the prefix, and
# whatever finds another place finds it relative to itself, so an installed
# prefix (or an unpacked package) can be moved as a whole.
set(CMAKE_INSTALL_DOCDIR share/doc/consulta CACHE PATH "The README and the examples")
include(GNUInstallDirs)

# The module tree: the run-time and the screen service at its root, every
# module below it under its path, the sample data beside them.
set(APP_INSTALL_MODULEDIR ${CMAKE_INSTALL_LIBDIR}/modcall CACHE STRING
    "The installed module tree, relative to the prefix")
set(APP_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/modcall)
set(APP_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
# The COBOL copybooks of the records (cobc -I), and where the build writes them.
set(APP_INSTALL_COPYBOOKDIR ${CMAKE_INSTALL_INCLUDEDIR}/modcall/cobol)
set(APP_COPYBOOK_DIR ${CMAKE_BINARY_DIR}/copybooks)
# The many-user server's service: the systemd unit and the user it runs as,
# where systemd looks under /usr and /usr/local; the nginx site beside the
# other examples.
set(APP_INSTALL_UNITDIR lib/systemd/system CACHE STRING
    "systemd's units, relative to the prefix")
set(APP_INSTALL_SYSUSERSDIR lib/sysusers.d CACHE STRING
    "systemd-sysusers' files, relative to the prefix")
set(APP_INSTALL_DEPLOYDIR ${CMAKE_INSTALL_DOCDIR}/examples/deploy)
foreach(dir CMAKE_INSTALL_BINDIR CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_INCLUDEDIR APP_INSTALL_MODULEDIR
            APP_INSTALL_UNITDIR APP_INSTALL_SYSUSERSDIR)
  if(IS_ABSOLUTE "${${dir}}")
    message(FATAL_ERROR "${dir} (${${dir}}) must be relative to the prefix, or the installed "
                        "tree could not be moved")
  endif()
endforeach()

# The installed headers stand in the tree as they are installed, each under
# an include/ folder of its own beside the code (common/include/modcall/...),
# and go to include/ as they are: no header is rewritten.
function(app_install_headers)
  install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
          FILES_MATCHING PATTERN "*.h")
endfunction()
