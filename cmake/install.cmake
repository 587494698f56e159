# Installation and packaging.
#
# `cmake --install <build dir> [--prefix <dir>] [--strip]` puts the program in bin/, its manual
# page (compressed) in share/man/man1/, the bash completion in share/bash-completion/completions/,
# and the copyright file and changelog in share/doc/velt/. `cpack -G DEB`, run in the build
# directory, makes a Debian package of them (stripped); the package and CPack's work files stay in
# the build directory.

include(GNUInstallDirs)

set(VELT_PACKAGE_CONTACT "Velt developers <velt-devel@example.org>" CACHE STRING
    "The maintainer of the Debian package, as \"Name <address>\"")
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)

# Debian wants the manual page and the changelog compressed, reproducibly (no name or time stamp).
# They are compressed at install time, so that installing needs no more than the program built.
install(CODE "
  foreach(from \"${PROJECT_SOURCE_DIR}/doc/velt.1\" \"${PROJECT_BINARY_DIR}/changelog\")
    get_filename_component(name \"\${from}\" NAME)
    execute_process(COMMAND gzip -9n -c \"\${from}\"
                    OUTPUT_FILE \"${PROJECT_BINARY_DIR}/\${name}.gz\" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR \"gzip -9n \${from} failed\")
    endif()
  endforeach()
")

install(TARGETS velt RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/velt.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/completion/velt.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME velt)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# What lintian reports about the static link, with the reason (see packaging/lintian-overrides).
if(velt_static)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME velt)
endif()
if(VELT_HAVE_PLOT)
  install(TARGETS velt-plot RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/velt)
endif()

set(CPACK_PACKAGE_NAME velt)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Velt developers")
set(CPACK_PACKAGE_CONTACT "${VELT_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "designer of matched resistive attenuator pads")
set(CPACK_PACKAGE_DESCRIPTION
    "Velt is an interactive console program that designs matched T-pad and Pi-pad
attenuators. Given the impedances of the two ports and the wanted loss in dB,
it prints the three resistor values of each pad, keeps the last 20 designs,
draws the circuits and appends reports to the file VELTOUT.ATT. Its messages
are Japanese, written in Shift_JIS or, on request, in UTF-8.")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
# A source package (`cpack --config CPackSourceConfig.cmake`) leaves out builds and the repository.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES
    "^${PROJECT_SOURCE_DIR}/\\\\.git/" "^${PROJECT_SOURCE_DIR}/build/" "^${PROJECT_SOURCE_DIR}/out/"
    "\\\\.swp$")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies are read off the binary by dpkg-shlibdeps. Without it (no dpkg-dev), the
# libraries the binary links are named by hand.
find_program(VELT_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(VELT_DPKG_SHLIBDEPS)
if(VELT_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  # A static build (the default) needs only the C library.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6")
  if(NOT velt_static)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libgcc-s1, libstdc++6")
  endif()
  get_target_property(velt_core_links velt_core INTERFACE_LINK_LIBRARIES)
  if(velt_core_links MATCHES "libreadline[.]so" OR (velt_core_links MATCHES "readline" AND
                                                     NOT velt_core_links MATCHES "[.]a"))
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libreadline8")
  endif()
  # velt-plot, the plotter.
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libcairo2")
endif()

include(CPack)
