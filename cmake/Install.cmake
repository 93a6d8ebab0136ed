# cmake --install: the program (its install rule is made with the target in
# launcher/), the man page, the desktop entry and the NOTICE the Hershey font
# licence asks for, with the user's guide.
include(GNUInstallDirs)
install(FILES ${PROJECT_SOURCE_DIR}/docs/tarnwick.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/docs/tarnwick.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/NOTICE ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
