# cmake --install: the programs, the data they read (staged in the build's
# bin folder by the build), desktop entries, icons and the udev rule.
# cpack -G DEB wraps the same files into a Debian package.

install(TARGETS aviary aviary-cli phrasebook aviary-devsim aviary-lngtool
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# DefaultConfig and Language are installed where the build makes them.
# FirmwareUpdates comes empty; MyConfig is not installed, the user's files go
# to a folder the user can write (see userConfigDir).
install(FILES ${AVIARY_BIN_DIR}/imagekeys.ini DESTINATION ${AVIARY_INSTALL_DATADIR})
install(DIRECTORY DESTINATION ${AVIARY_INSTALL_DATADIR}/FirmwareUpdates)

install(FILES data/desktop/aviary.desktop data/desktop/phrasebook.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/icons/aviary.svg data/icons/phrasebook.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

install(FILES data/udev/70-aviary-usb.rules DESTINATION ${AVIARY_UDEV_RULES_DIR})

set(CPACK_PACKAGE_NAME aviary)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Configuration suite for Norvane alarm communicators and panels")
set(CPACK_PACKAGE_DESCRIPTION
    "Reads a device's configuration over a serial line, edits it, writes it back, keeps it in .ncfg files and updates firmware. Includes aviary-cli, the simulated device aviary-devsim and Phrasebook, the language file editor.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(AVIARY_PACKAGE_MAINTAINER "Aviary developers <aviary@localhost>" CACHE STRING "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${AVIARY_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# Library dependencies come from dpkg-shlibdeps (dpkg-dev); the platform
# plugins are loaded at run time, so no library names them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)
