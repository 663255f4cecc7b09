# Runs with cmake -P; see CMakeLists.txt for the variables.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
set(home ${WORK_DIR}/home)
file(MAKE_DIRECTORY ${home})

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}\n${err}")
endif()

set(expected
    ${BINDIR}/aviary ${BINDIR}/aviary-cli ${BINDIR}/phrasebook ${BINDIR}/aviary-devsim ${BINDIR}/aviary-lngtool
    ${APPDATADIR}/imagekeys.ini
    ${APPDATADIR}/Language/Main.lng
    ${APPDATADIR}/DefaultConfig/Lark_Default.ncfg
    ${APPDATADIR}/DefaultConfig/Osprey_Default.ncfg
    ${APPDATADIR}/FirmwareUpdates
    ${DATADIR}/applications/aviary.desktop
    ${DATADIR}/applications/phrasebook.desktop
    ${DATADIR}/icons/hicolor/scalable/apps/aviary.svg
    ${DATADIR}/icons/hicolor/scalable/apps/phrasebook.svg
    ${UDEVDIR}/70-aviary-usb.rules
    ${DATADIR}/metainfo/com.norvane.aviary.metainfo.xml
    ${DATADIR}/metainfo/com.norvane.phrasebook.metainfo.xml
    ${DATADIR}/bash-completion/completions/aviary-cli
    ${DATADIR}/man/man1/aviary.1.gz
    ${DATADIR}/man/man1/aviary-cli.1.gz
    ${DATADIR}/man/man1/aviary-devsim.1.gz
    ${DATADIR}/man/man1/aviary-lngtool.1.gz
    ${DATADIR}/man/man1/phrasebook.1.gz
    ${DATADIR}/doc/aviary/copyright
    ${DATADIR}/doc/aviary/changelog.gz)
foreach(path ${expected})
    if(NOT EXISTS ${prefix}/${path})
        message(FATAL_ERROR "not installed: ${path}")
    endif()
endforeach()
if(EXISTS ${prefix}/${APPDATADIR}/MyConfig)
    message(FATAL_ERROR "MyConfig belongs to the user, not to the installation")
endif()

# Each desktop entry starts a program that was installed, with an installed icon.
foreach(entry aviary phrasebook)
    file(STRINGS ${prefix}/${DATADIR}/applications/${entry}.desktop lines)
    set(exec "")
    set(icon "")
    foreach(line ${lines})
        if(line MATCHES "^Exec=([^ ]+)")
            set(exec ${CMAKE_MATCH_1})
        elseif(line MATCHES "^Icon=(.+)$")
            set(icon ${CMAKE_MATCH_1})
        endif()
    endforeach()
    if(NOT EXISTS ${prefix}/${BINDIR}/${exec} OR NOT EXISTS ${prefix}/${DATADIR}/icons/hicolor/scalable/apps/${icon}.svg)
        message(FATAL_ERROR "${entry}.desktop names Exec=${exec} Icon=${icon}, which are not installed")
    endif()
endforeach()

# The installed programs, run away from the build tree with a home of their
# own, must find the installed data by themselves.
# No XDG_RUNTIME_DIR, as under cron or ssh: standard error must stay free of
# toolkit warnings all the same.
set(run ${CMAKE_COMMAND} -E env --unset=AVIARY_DATA_DIR --unset=XDG_RUNTIME_DIR --unset=QT_LOGGING_RULES
    HOME=${home} XDG_CONFIG_HOME=${home}/.config TMPDIR=${WORK_DIR} QT_QPA_PLATFORM=offscreen)

execute_process(COMMAND ${run} ${prefix}/${BINDIR}/aviary-cli defaults --model lark -o ${WORK_DIR}/lark.ncfg
    WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "installed aviary-cli defaults failed or printed on standard error (${rc}):\n${out}\n${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/lark.ncfg
    ${prefix}/${APPDATADIR}/DefaultConfig/Lark_Default.ncfg RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the installed aviary-cli made a Lark default unlike the installed one")
endif()

execute_process(COMMAND ${run} ${prefix}/${BINDIR}/aviary --version
    WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^Aviary [0-9]+")
    message(FATAL_ERROR "installed aviary --version gave (${rc}):\n${out}\n${err}")
endif()
set(version ${out})

# The installed program starts, paints its main window on the installed
# data and ends by itself.
execute_process(COMMAND ${run} ${prefix}/${BINDIR}/aviary --quit-after-first-paint
    WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
if(NOT rc EQUAL 0 OR NOT out MATCHES "first paint after [0-9]+ ms")
    message(FATAL_ERROR "installed aviary did not start and paint (${rc}):\n${out}\n${err}")
endif()
if(err MATCHES "not written|cannot be")
    message(FATAL_ERROR "installed aviary complained about its data:\n${err}")
endif()
if(NOT err STREQUAL "")
    message(FATAL_ERROR "installed aviary printed on standard error in a successful run:\n${err}")
endif()
file(GLOB_RECURSE written ${prefix}/${APPDATADIR}/Language/*_Default.lng ${prefix}/${APPDATADIR}/Language/*_Checked.lng)
if(written)
    message(FATAL_ERROR "installed aviary wrote into its installation: ${written}")
endif()
message(STATUS "installed into ${prefix}; ${version}${out}")
