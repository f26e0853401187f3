# What an install adds besides the programs, libraries and headers: the CMake
# package, the pkg-config file, the manual page and the documentation; and
# the Debian package made of it all by CPack.
include(CMakePackageConfigHelpers)

# Whatever uses the run-time's headers is compiled as they are.
target_compile_features(modcall PUBLIC cxx_std_20)
target_compile_features(appscreen PUBLIC cxx_std_20)
set_property(TARGET modcall appscreen PROPERTY INTERFACE_POSITION_INDEPENDENT_CODE ON)

install(EXPORT modcallTargets NAMESPACE modcall:: DESTINATION ${APP_INSTALL_CMAKEDIR})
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
        DESTINATION ${APP_INSTALL_CMAKEDIR})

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
install(FILES ${CMAKE_BINARY_DIR}/package/module.exports DESTINATION ${CMAKE_INSTALL_DATADIR}/modcall)
foreach(pc modcall appscreen)
  configure_file(cmake/${pc}.pc.in ${CMAKE_BINARY_DIR}/package/${pc}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/package/${pc}.pc DESTINATION ${APP_INSTALL_PKGCONFIGDIR})
endforeach()

# The manual page and the changelog as Debian wants them: gzip -9n, no name
# or time in the header, so the same tree makes the same package.
find_program(GZIP gzip REQUIRED)
function(app_gzip in out)
  add_custom_command(OUTPUT ${out} COMMAND ${GZIP} -9n -c ${in} > ${out} DEPENDS ${in} VERBATIM)
endfunction()
configure_file(host/consulta.1.in ${CMAKE_BINARY_DIR}/package/consulta.1 @ONLY)
app_gzip(${CMAKE_BINARY_DIR}/package/consulta.1 ${CMAKE_BINARY_DIR}/package/consulta.1.gz)
app_gzip(${PROJECT_SOURCE_DIR}/packaging/debian/changelog ${CMAKE_BINARY_DIR}/package/changelog.gz)
add_custom_target(package_gzipped ALL
  DEPENDS ${CMAKE_BINARY_DIR}/package/consulta.1.gz ${CMAKE_BINARY_DIR}/package/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/package/consulta.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/package/changelog.gz packaging/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Everything built against modcall.pc is a module, a shared object loaded by
# name, so its Cflags carry -fPIC on purpose; lintian is told so in the open.
install(FILES packaging/debian/consulta.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME consulta)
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
# (lines of at most 80 characters, as Debian's description wants them)
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "The serial-number query window KSTP2210 and the option catalogue LSTP0870,\n"
  "the module-call run-time libmodcall with its headers, CMake package and\n"
  "pkg-config file, stand-ins for the platform modules over sample data, and\n"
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
