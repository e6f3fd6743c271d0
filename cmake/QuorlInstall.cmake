# cmake --install: the program and its language module side by side in
# bin/ (the program looks for the module in its own folder), the desktop
# entry and the program icon in the hicolor theme.
include(GNUInstallDirs)
install(TARGETS quorl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS quorl409 LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/resource/quorl.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resource/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
# The client workspace tutorial the wizard opens: beside the program in
# the build, in the documents folder once installed.
configure_file(${CMAKE_SOURCE_DIR}/docs/quorl-tutorial.html ${QUORL_BIN_DIR}/quorl-tutorial.html COPYONLY)
install(FILES ${CMAKE_SOURCE_DIR}/docs/quorl-tutorial.html DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorl)
