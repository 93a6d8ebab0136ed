# cmake --install: the programs, the man pages (compressed, as Debian keeps
# them), the desktop entry, the script it runs and its icon (tools/icon), the NOTICE the Hershey
# font licence asks for, the copyright file, the changelog and the user's guide.
# The programs go where Debian puts games (/usr/games; /usr/local/games for a
# local install), which the users' PATH holds.
include(GNUInstallDirs)
set(TARNWICK_INSTALL_GAMESDIR games CACHE STRING "Where the programs are installed, under the prefix")
install(TARGETS tarnwick tarnwick-setup RUNTIME DESTINATION ${TARNWICK_INSTALL_GAMESDIR})

find_program(TARNWICK_GZIP gzip REQUIRED)
set(compressed "")
foreach(source docs/tarnwick.1 docs/tarnwick-setup.1 docs/changelog)
  get_filename_component(name ${source} NAME)
  set(gz ${PROJECT_BINARY_DIR}/doc/${name}.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/doc
    COMMAND ${TARNWICK_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/${source} > ${gz}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source}
    COMMENT "Compressing ${name}")
  list(APPEND compressed ${gz})
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${compressed})
install(FILES ${PROJECT_BINARY_DIR}/doc/tarnwick.1.gz ${PROJECT_BINARY_DIR}/doc/tarnwick-setup.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The desktop entry runs start-menu (setup/start-menu.sh.in), which finds the
# menu beside it by a path relative to its own; the entry names start-menu by
# its absolute path, known only when installing (CPack installs under its
# own prefix), so the entry is written then.
set(TARNWICK_START_MENU_DIR ${CMAKE_INSTALL_LIBEXECDIR}/tarnwick)
file(RELATIVE_PATH TARNWICK_MENU_FROM_LIBEXEC /prefix/${TARNWICK_START_MENU_DIR}
     /prefix/${TARNWICK_INSTALL_GAMESDIR}/tarnwick)
configure_file(${PROJECT_SOURCE_DIR}/setup/start-menu.sh.in ${PROJECT_BINARY_DIR}/start-menu @ONLY)
install(PROGRAMS ${PROJECT_BINARY_DIR}/start-menu DESTINATION ${TARNWICK_START_MENU_DIR})
# What the DOOM.EXE tarnwick-setup writes runs; tarnwick-setup finds it in
# LIBEXEC/tarnwick under its own prefix (or beside it, in the build folder).
install(TARGETS tarnwick-engine RUNTIME DESTINATION ${TARNWICK_START_MENU_DIR})
install(CODE "
  set(TARNWICK_START_MENU \"\${CMAKE_INSTALL_PREFIX}/${TARNWICK_START_MENU_DIR}/start-menu\")
  configure_file(${PROJECT_SOURCE_DIR}/docs/tarnwick.desktop.in ${PROJECT_BINARY_DIR}/tarnwick.desktop @ONLY)")
install(FILES ${PROJECT_BINARY_DIR}/tarnwick.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/NOTICE ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/copyright
              ${PROJECT_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarnwick)

# cmake --build build --target package: a Debian package of the same files,
# installed under /usr, its library dependencies read from the program by
# dpkg-shlibdeps (Debian package dpkg-dev), SDL's and libpng's named below.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tarnwick! developers")
set(CPACK_PACKAGE_CONTACT "The Tarnwick! developers <tarnwick@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "menu that starts DOOM with a chosen level, skill, saved game and add-on")
# The long description, in lines of at most 80 columns; CPack puts the summary first.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "The Tarnwick! is a 640x480, 16-colour menu that lists the add-on WAD files
of a folder, marks the level an add-on replaces, and starts DOOM.EXE with the
chosen episode, level, skill, saved game and add-on: natively (a source port,
or a script) or, for an MS-DOS DOOM.EXE, under DOSBox.
tarnwick-setup makes a DOOM folder for it from an installed engine and IWAD.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window backend loads SDL when it starts, and snapshots load libpng when
# the first is taken, so dpkg-shlibdeps sees neither: named here (SDL 2.0.18
# is the first with every function the backend looks up; libpng's version is
# the one its own shlibs file asks for).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0 (>= 2.0.18), libpng16-16 (>= 1.6.2-1)")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "dosbox, chocolate-doom, freedoom")
set(CPACK_STRIP_FILES ON)
include(CPack)
