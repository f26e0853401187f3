# What an install adds besides the programs, libraries and headers: the CMake
# package, the pkg-config file, the manual page and the documentation; and
# the Debian package made of it all by CPack.
include(CMakePackageConfigHelpers)

install(EXPORT modcallTargets NAMESPACE modcall:: DESTINATION ${APP_INSTALL_CMAKEDIR})
configure_package_config_file(cmake/modcallConfig.cmake.in
  ${CMAKE_BINARY_DIR}/package/modcallConfig.cmake
  INSTALL_DESTINATION ${APP_INSTALL_CMAKEDIR}
  PATH_VARS APP_INSTALL_MODULEDIR)
# A module built against another major version would not load beside it.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/modcallConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/modcallConfig.cmake
              ${CMAKE_BINARY_DIR}/package/modcallConfigVersion.cmake
              cmake/ModcallModule.cmake
        DESTINATION ${APP_INSTALL_CMAKEDIR})

file(RELATIVE_PATH APP_PC_PREFIX_FROM_PCDIR /${APP_INSTALL_PKGCONFIGDIR} /)
string(REGEX REPLACE "/$" "" APP_PC_PREFIX_FROM_PCDIR "${APP_PC_PREFIX_FROM_PCDIR}")
modcall_module_flags(pc_module_all pc_module_gcc pc_module_link)
list(JOIN pc_module_all " " APP_PC_MODULE_CFLAGS)
list(JOIN pc_module_gcc " " APP_PC_MODULE_CFLAGS_GCC)
list(JOIN pc_module_link " " APP_PC_MODULE_LDFLAGS)
configure_file(cmake/modcall.pc.in ${CMAKE_BINARY_DIR}/package/modcall.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/package/modcall.pc DESTINATION ${APP_INSTALL_PKGCONFIGDIR})

configure_file(host/consulta.1.in ${CMAKE_BINARY_DIR}/package/consulta.1 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/package/consulta.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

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

# cpack -G DEB in the build folder: everything above under /usr. The
# run-time dependencies are read from the programs and libraries by
# dpkg-shlibdeps, run in the staged tree, where the package's own libraries
# are found in its module tree.
set(CPACK_PACKAGE_NAME consulta)
set(CPACK_PACKAGE_VENDOR "Consulta de Número de Série")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Serial-number query window on the terminal, with its module-call run-time")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "The serial-number query window KSTP2210 and the option catalogue LSTP0870, "
  "the module-call run-time libmodcall with its headers, CMake package and "
  "pkg-config file, stand-ins for the platform modules over sample data, and "
  "consulta-web-many, the window for many users behind nginx, with its unit.")
set(CPACK_PACKAGE_CONTACT "Consulta maintainers <maintainers@users.noreply.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The many-user server is served through a proxy and run by systemd.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "nginx | nginx-light, systemd")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS .${CPACK_PACKAGING_INSTALL_PREFIX}/${APP_INSTALL_MODULEDIR})
include(CPack)
