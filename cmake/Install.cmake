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

# The folders of the tree whose headers are installed, each with the folder
# below include/ that holds them: a user includes <modcall/module_call.h>.
set(APP_HEADER_FOLDERS
    common modcall
    outside modcall/outside
    platform/screen modcall/appscreen)
set(APP_PACKAGE_INCLUDE ${CMAKE_BINARY_DIR}/package-include)

# The folder below include/ that holds the headers of <folder>, in <out>;
# empty when they are not installed.
function(app_header_destination folder out)
  list(FIND APP_HEADER_FOLDERS ${folder} at)
  set(dest "")
  if(NOT at EQUAL -1)
    math(EXPR at "${at} + 1")
    list(GET APP_HEADER_FOLDERS ${at} dest)
  endif()
  set(${out} "${dest}" PARENT_SCOPE)
endfunction()

# app_install_headers(<folder of the tree> <headers>...)
#
# Installs headers of <folder> (paths relative to the current source folder,
# or absolute for generated ones) as the package lays them out. An include of
# another installed folder ("common/field.h") is rewritten to name the
# package's place for it ("modcall/field.h"); an include of a folder that is
# not installed is an error. The rewritten copies are made at configure
# time, and again whenever a header changes.
function(app_install_headers folder)
  app_header_destination(${folder} dest)
  if(NOT dest)
    message(FATAL_ERROR "app_install_headers: ${folder} is not in APP_HEADER_FOLDERS")
  endif()

  foreach(header ${ARGN})
    get_filename_component(source ${header} ABSOLUTE)
    get_filename_component(name ${header} NAME)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    file(READ ${source} text)
    string(REGEX MATCHALL "#include \"[^\"]+/[^\"]+\"" includes "${text}")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"(.+)/([^/]+)\"$" "\\1" dir "${line}")
      string(REGEX REPLACE "^#include \"(.+)/([^/]+)\"$" "\\2" file "${line}")
      app_header_destination(${dir} to)
      if(NOT to)
        message(FATAL_ERROR "${source} is installed but includes ${dir}/${file}, which is not")
      endif()
      string(REPLACE "${line}" "#include \"${to}/${file}\"" text "${text}")
    endforeach()
    set(out ${APP_PACKAGE_INCLUDE}/${dest}/${name})
    file(WRITE ${out}.new "${text}")
    file(COPY_FILE ${out}.new ${out} ONLY_IF_DIFFERENT)
    file(REMOVE ${out}.new)
    install(FILES ${out} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${dest} COMPONENT development)
  endforeach()
endfunction()
