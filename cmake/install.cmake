# Installing the game and packaging it for Debian.
#
# `cmake --install` puts the program in bin/, the content (with the voices and sprites made at
# build time) in share/redhood/content, where the program looks beside its own folder, and the
# menu entry and icon where desktops find them. `cpack` (or `cmake --build . --target package`)
# makes a .deb of the same files.
include(GNUInstallDirs)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/content/ DESTINATION ${CMAKE_INSTALL_DATADIR}/redhood/content)
# Generated resources land in the same tree, so one content root serves the installed game.
install(DIRECTORY ${PROJECT_BINARY_DIR}/generated/ DESTINATION ${CMAKE_INSTALL_DATADIR}/redhood/content
        OPTIONAL PATTERN "*.stamp" EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/apps/redhood/redhood.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/apps/redhood/redhood.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_PACKAGE_NAME redhood)
set(CPACK_PACKAGE_VENDOR "Red Hood AR")
set(CPACK_PACKAGE_CONTACT "Red Hood AR developers <redhood@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Story game for children aged 3 to 7, in English and Bulgarian")
set(CPACK_PACKAGE_DESCRIPTION
    "The tale of the girl in the red hood in six story scenes and a puzzle box. The child taps the \
characters to make them speak and plays a little game in each scene; on a computer the camera is a \
phone held in a virtual room, moved with the mouse and the keys.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the program links are found by dpkg-shlibdeps; the font and the GL driver are
# read at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-sil-andika, libegl1, libgl1-mesa-dri | libgl1")
set(CPACK_STRIP_FILES ON)
include(CPack)
