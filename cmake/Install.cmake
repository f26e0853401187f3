# Where an install puts things. Every place is relative to the prefix, and
# whatever finds another place finds it relative to itself, so an installed
# prefix (or an unpacked package) can be moved as a whole.
set(CMAKE_INSTALL_DOCDIR share/doc/consulta CACHE PATH "The README and the examples")
include(GNUInstallDirs)

# What is installed goes into one of three components, the Debian packages
# of Package.cmake: "runtime", the shared libraries that a module or a host
# needs to run; "development", what building one needs; and "consulta", the
# program with its modules and everything else, which is whatever names no
# component.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME consulta)

# The module tree: the run-time and the screen service at its root, every
# module below it under its path, the sample data beside them.
set(APP_INSTALL_MODULEDIR ${CMAKE_INSTALL_LIBDIR}/modcall CACHE STRING
    "The installed module tree, relative to the prefix")
set(APP_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/modcall)
# The pkg-config files below the architecture's own folder where there is
# one (lib/x86_64-linux-gnu/pkgconfig), which pkg-config searches whether it
# builds for this machine or for another.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(APP_INSTALL_PKGCONFIGDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/pkgconfig)
else()
  set(APP_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()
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
          COMPONENT development FILES_MATCHING PATTERN "*.h")
endfunction()
