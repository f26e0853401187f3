# What an install adds besides the programs, libraries and headers: the CMake
# package, the pkg-config files, the manual pages and the documentation; and
# the three Debian packages made of it all by CPack, one a component
# (Install.cmake).
include(CMakePackageConfigHelpers)

# Whatever uses the run-time's headers is compiled as they are.
target_compile_features(modcall PUBLIC cxx_std_20)
target_compile_features(appscreen PUBLIC cxx_std_20)
set_property(TARGET modcall appscreen PROPERTY INTERFACE_POSITION_INDEPENDENT_CODE ON)

install(EXPORT modcallTargets NAMESPACE modcall:: DESTINATION ${APP_INSTALL_CMAKEDIR}
        COMPONENT development)
configure_package_config_file(cmake/modcallConfig.cmake.in
  ${CMAKE_BINARY_DIR}/package/modcallConfig.cmake
  INSTALL_DESTINATION ${APP_INSTALL_CMAKEDIR}
  PATH_VARS APP_INSTALL_MODULEDIR APP_INSTALL_COPYBOOKDIR)
# A module built against another major version would not load beside it.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/modcallConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/modcallConfig.cmake
              ${CMAKE_BINARY_DIR}/package/modcallConfigVersion.cmake
              cmake/ModcallModule.cmake cmake/ModcallCheckEntry.cmake cmake/ModcallCobol.cmake
        DESTINATION ${APP_INSTALL_CMAKEDIR} COMPONENT development)

file(RELATIVE_PATH APP_PC_PREFIX_FROM_PCDIR /${APP_INSTALL_PKGCONFIGDIR} /)
string(REGEX REPLACE "/$" "" APP_PC_PREFIX_FROM_PCDIR "${APP_PC_PREFIX_FROM_PCDIR}")
modcall_module_flags(pc_module_all pc_module_gcc pc_module_link)
list(JOIN pc_module_all " " APP_PC_MODULE_CFLAGS)
list(JOIN pc_module_gcc " " APP_PC_MODULE_CFLAGS_GCC)
list(JOIN pc_module_link " " APP_PC_MODULE_LDFLAGS)
file(RELATIVE_PATH APP_PC_MODULEDIR_FROM_BINDIR /${CMAKE_INSTALL_BINDIR} /${APP_INSTALL_MODULEDIR})
# What a module built through modcall.pc exports: the C names in capitals,
# which its entry is, and nothing of C++.
set(APP_INSTALL_MODULE_EXPORTS ${CMAKE_INSTALL_DATADIR}/modcall/module.exports)
file(WRITE ${CMAKE_BINARY_DIR}/package/module.exports "{ global: [A-Z]*; local: *; };\n")
install(FILES ${CMAKE_BINARY_DIR}/package/module.exports DESTINATION ${CMAKE_INSTALL_DATADIR}/modcall
        COMPONENT development)
foreach(pc modcall appscreen)
  configure_file(cmake/${pc}.pc.in ${CMAKE_BINARY_DIR}/package/${pc}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/package/${pc}.pc DESTINATION ${APP_INSTALL_PKGCONFIGDIR}
          COMPONENT development)
endforeach()

# The manual pages and the changelogs as Debian wants them: gzip -9n, no
# name or time in the header, so the same tree makes the same package.
find_program(GZIP gzip REQUIRED)
function(app_gzip in out)
  add_custom_command(OUTPUT ${out} COMMAND ${GZIP} -9n -c ${in} > ${out} DEPENDS ${in} VERBATIM)
endfunction()
# The screen service's SONAME is its own (platform/screen), which the page names.
get_target_property(APP_SCREEN_SOVERSION appscreen SOVERSION)
set(gzipped ${CMAKE_BINARY_DIR}/package/changelog.gz)
app_gzip(${PROJECT_SOURCE_DIR}/packaging/debian/changelog ${CMAKE_BINARY_DIR}/package/changelog.gz)
foreach(program consulta consulta-data consulta-web-many)
  set(page ${CMAKE_BINARY_DIR}/package/${program}.1)
  configure_file(host/${program}.1.in ${page} @ONLY)
  app_gzip(${page} ${page}.gz)
  list(APPEND gzipped ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_target(package_gzipped ALL DEPENDS ${gzipped})

# Every package has its copyright and changelog in its own folder of
# share/doc; the program's holds the README and the examples besides.
set(APP_PACKAGE_consulta consulta)
set(APP_PACKAGE_runtime libmodcall${PROJECT_VERSION_MAJOR})
set(APP_PACKAGE_development libmodcall-dev)
foreach(component consulta runtime development)
  install(FILES ${CMAKE_BINARY_DIR}/package/changelog.gz packaging/debian/copyright
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${APP_PACKAGE_${component}}
          COMPONENT ${component})
endforeach()
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# Everything built against modcall.pc is a module, a shared object loaded by
# name, so its Cflags carry -fPIC on purpose; lintian is told so in the open.
install(FILES packaging/debian/libmodcall-dev.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${APP_PACKAGE_development}
        COMPONENT development)

# The many-user server and what deploys it: the systemd unit, made at install
# time so that it names the program where this install puts it (CPack
# installs under its own prefix), the user it runs as, and the nginx site.
install(TARGETS consulta-web-many RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(unit ${CMAKE_BINARY_DIR}/package/consulta-web-many.service)
install(CODE "
  set(BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  set(DOCDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}\")
  configure_file(${PROJECT_SOURCE_DIR}/host/deploy/consulta-web-many.service.in ${unit} @ONLY)")
install(FILES ${unit} DESTINATION ${APP_INSTALL_UNITDIR})
install(FILES host/deploy/consulta.sysusers DESTINATION ${APP_INSTALL_SYSUSERSDIR}
        RENAME consulta.conf)
install(FILES host/deploy/nginx-site.conf DESTINATION ${APP_INSTALL_DEPLOYDIR})

# cpack -G DEB in the build folder: a package of each component, under /usr.
#   consulta          the programs, the module tree with its data library and
#                     sample data, the manual pages, the README and examples,
#                     and the many-user server's unit, user and nginx site
#   libmodcall1       the run-time and the screen service with its terminal
#                     back-end, which every module and host loads
#   libmodcall-dev    the headers, the CMake package, the pkg-config files,
#                     the COBOL copybooks and the version script of a module
# The program and the development files need the run-time of their very
# version. The other dependencies are read from the programs and libraries
# by dpkg-shlibdeps, run in each package's staged tree, where the run-time's
# libraries are found in the run-time's own.
set(CPACK_PACKAGE_NAME consulta)
set(CPACK_PACKAGE_VENDOR "Consulta de Número de Série")
set(CPACK_PACKAGE_CONTACT "Consulta maintainers <maintainers@users.noreply.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL consulta runtime development)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENT_CONSULTA_DEPENDS runtime)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE consulta)
foreach(component consulta runtime development)
  string(TOUPPER ${component} c)
  set(CPACK_DEBIAN_${c}_PACKAGE_NAME ${APP_PACKAGE_${component}})
endforeach()
set(CPACK_DEBIAN_CONSULTA_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
# (a summary, then lines of at most 80 characters, as Debian wants them)
string(CONCAT CPACK_DEBIAN_CONSULTA_DESCRIPTION
  "Serial-number query window on the terminal, in a browser and for many users\n"
  "The serial-number query window KSTP2210 and the option catalogue LSTP0870,\n"
  "stand-ins for the platform modules over sample data and consulta-data,\n"
  "which makes and fills their cadastro; consulta-web-many, the window for\n"
  "many users behind nginx, with its systemd unit.")
string(CONCAT CPACK_DEBIAN_RUNTIME_DESCRIPTION
  "Module-call run-time of the serial-number query window\n"
  "libmodcall, which loads a module by name and calls its entry with the\n"
  "caller's records, and the screen service libappscreen (terminal, script,\n"
  "browser) that a module shows its pages through; what a module or a host\n"
  "program needs to run.")
string(CONCAT CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
  "Module-call run-time of the serial-number query window (development files)\n"
  "What building a module or a host program of libmodcall takes: the C++\n"
  "headers, the CMake package (modcall_add_module, modcall_add_host,\n"
  "modcall_add_cobol_module), the pkg-config files modcall and appscreen,\n"
  "the COBOL copybooks of the records and the version script of a module.")
# The many-user server is served through a proxy and run by systemd; the
# examples build modules with the development files.
set(CPACK_DEBIAN_CONSULTA_PACKAGE_SUGGESTS
    "nginx | nginx-light, systemd, ${APP_PACKAGE_development}")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SUGGESTS "cmake, pkg-config, gnucobol3")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    .${CPACK_PACKAGING_INSTALL_PREFIX}/${APP_INSTALL_MODULEDIR}
    ../runtime${CPACK_PACKAGING_INSTALL_PREFIX}/${APP_INSTALL_MODULEDIR})
# The libraries are in the private module tree, where ldconfig never looks:
# the maintainer scripts do what the packages need instead of the ldconfig
# that CPack would add of itself for a library anywhere below /usr/lib.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# (the site's module root of a tree under /usr, as the run-time finds it)
set(APP_PACKAGE_SITE_MODULE_ROOT /usr/local/${APP_INSTALL_MODULEDIR})
foreach(component consulta runtime)
  string(TOUPPER ${component} c)
  foreach(script postinst postrm)
    configure_file(packaging/debian/${component}.${script}.in
                   ${CMAKE_BINARY_DIR}/package/${component}/${script} @ONLY)
    list(APPEND CPACK_DEBIAN_${c}_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/package/${component}/${script})
  endforeach()
endforeach()
include(CPack)
