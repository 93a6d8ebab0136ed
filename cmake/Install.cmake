# cmake --install: the programs (their install rules are made with the targets
# in launcher/ and setup/), the man pages, the desktop entry and its icon
# (tools/icon), the NOTICE the Hershey font licence asks for, the copyright
# file and the user's guide.
include(GNUInstallDirs)
install(FILES ${PROJECT_SOURCE_DIR}/docs/tarnwick.1 ${PROJECT_SOURCE_DIR}/docs/tarnwick-setup.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/docs/tarnwick.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/NOTICE ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarnwick)

# cmake --build build --target package: a Debian package of the same files,
# installed under /usr, its library dependencies read from the program by
# dpkg-shlibdeps (Debian package dpkg-dev), SDL's named below.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tarnwick! developers")
set(CPACK_PACKAGE_CONTACT "The Tarnwick! developers <tarnwick@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "menu that starts DOOM with a chosen level, skill, saved game and add-on")
set(CPACK_PACKAGE_DESCRIPTION
    "The Tarnwick! is a 640x480, 16-colour menu that lists the add-on WAD files of a folder, marks the level an add-on replaces, and starts DOOM.EXE with the chosen episode, level, skill, saved game and add-on: natively (a source port, or a script) or, for an MS-DOS DOOM.EXE, under DOSBox. tarnwick-setup makes a DOOM folder for it from an installed engine and IWAD.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window backend loads SDL when it starts, so dpkg-shlibdeps does not see
# it: named here (2.0.18 is the first with every function it looks up).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0 (>= 2.0.18)")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "dosbox, chocolate-doom, freedoom")
set(CPACK_STRIP_FILES ON)
include(CPack)
