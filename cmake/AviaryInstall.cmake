# cmake --install: the programs, the data they read (staged in the build's
# bin folder by the build), desktop entries with their AppStream metadata,
# icons, manual pages, bash completion, the udev rule and the package's
# documents. cpack -G DEB wraps the same files into a Debian package that
# lintian accepts.

install(TARGETS aviary aviary-cli phrasebook aviary-devsim aviary-lngtool
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# DefaultConfig and Language are installed where the build makes them.
# FirmwareUpdates comes empty; MyConfig is not installed, the user's files go
# to a folder the user can write (see userConfigDir).
install(FILES ${AVIARY_BIN_DIR}/imagekeys.ini DESTINATION ${AVIARY_INSTALL_DATADIR})
install(DIRECTORY DESTINATION ${AVIARY_INSTALL_DATADIR}/FirmwareUpdates)

install(FILES data/desktop/aviary.desktop data/desktop/phrasebook.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/metainfo/com.norvane.aviary.metainfo.xml data/metainfo/com.norvane.phrasebook.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES data/icons/aviary.svg data/icons/phrasebook.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# bash-completion loads a command's file on first use from here.
install(FILES data/completion/aviary-cli DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

install(FILES data/udev/70-aviary-usb.rules DESTINATION ${AVIARY_UDEV_RULES_DIR})

# The package's own documents: the machine-readable copyright file and the
# changelog, whose newest entry must be the version being built.
set(AVIARY_PACKAGE_MAINTAINER_DEFAULT "Aviary developers <aviary@norvane.example>")
if(NOT "$ENV{DEBEMAIL}" STREQUAL "")
    if("$ENV{DEBEMAIL}" MATCHES "<")
        set(AVIARY_PACKAGE_MAINTAINER_DEFAULT "$ENV{DEBEMAIL}")
    elseif(NOT "$ENV{DEBFULLNAME}" STREQUAL "")
        set(AVIARY_PACKAGE_MAINTAINER_DEFAULT "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
    endif()
endif()
set(AVIARY_PACKAGE_MAINTAINER "${AVIARY_PACKAGE_MAINTAINER_DEFAULT}" CACHE STRING
    "Maintainer of the Debian package, \"Name <address>\" (default: DEBFULLNAME and DEBEMAIL)")
# A build folder configured before this setting was checked holds the old
# placeholder; take the default in its place rather than stop.
if(AVIARY_PACKAGE_MAINTAINER STREQUAL "Aviary developers <aviary@localhost>")
    set_property(CACHE AVIARY_PACKAGE_MAINTAINER PROPERTY VALUE "${AVIARY_PACKAGE_MAINTAINER_DEFAULT}")
endif()
if(NOT AVIARY_PACKAGE_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+\\.[^<>@ ]+>$")
    message(FATAL_ERROR "AVIARY_PACKAGE_MAINTAINER is \"${AVIARY_PACKAGE_MAINTAINER}\"; "
                        "it must read \"Name <user@host.domain>\"")
endif()

file(STRINGS data/packaging/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^aviary \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "data/packaging/changelog starts with \"${changelog_head}\"; "
                        "its newest entry must be for version ${PROJECT_VERSION}")
endif()
set(AVIARY_PACKAGE_DOC_DIR ${CMAKE_BINARY_DIR}/package-doc)
configure_file(data/packaging/changelog ${AVIARY_PACKAGE_DOC_DIR}/changelog @ONLY)
find_program(AVIARY_GZIP gzip REQUIRED)
# -n: no name or time stamp inside, so the same source gives the same file.
add_custom_command(OUTPUT ${AVIARY_PACKAGE_DOC_DIR}/changelog.gz
    COMMAND ${AVIARY_GZIP} -9nkf ${AVIARY_PACKAGE_DOC_DIR}/changelog
    DEPENDS ${AVIARY_PACKAGE_DOC_DIR}/changelog
    COMMENT "Compressing the package changelog"
    VERBATIM)
add_custom_target(aviary_package_changelog ALL DEPENDS ${AVIARY_PACKAGE_DOC_DIR}/changelog.gz)
install(FILES data/packaging/copyright ${AVIARY_PACKAGE_DOC_DIR}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/aviary)

set(CPACK_PACKAGE_NAME aviary)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration suite for Norvane alarm communicators and panels")
# Lines of at most 80 characters, as Debian's policy asks; CPack indents them.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Aviary reads the configuration of a Norvane alarm communicator or panel over
a serial line, edits it, writes it back, keeps it in .ncfg files and updates
the device's firmware through its bootloader.

Also included are aviary-cli, the same core on the command line for scripts;
aviary-devsim, a simulated device on a pseudo-terminal; and Phrasebook, the
editor of Aviary's language files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Stripped with strip's defaults: the symbols and debug sections go, the
# build id note stays, so a crash still matches its debug information.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${AVIARY_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# Library dependencies come from dpkg-shlibdeps (dpkg-dev); the platform
# plugins are loaded at run time, so no library names them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")
# Moves the udev rule to where Debian 12 keeps them (see the script).
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebianLayout.cmake)
include(CPack)
