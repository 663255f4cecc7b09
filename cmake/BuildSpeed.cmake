# What keeps the build short on a small machine, applied to every target once
# all of them are defined (aviary_speed_up_targets(), last in the top-level
# CMakeLists.txt), so that a new library or test needs nothing of its own.
#
# Precompiled headers. Parsing the Qt and GoogleTest headers costs more than
# compiling most of our sources, so each group below is parsed once per build
# by a small target of its own, and every target of that group reuses it:
#   aviary_pch_core      QtCore and the standard library
#   aviary_pch_widgets   the same and QtWidgets
#   aviary_pch_test      aviary_pch_core and GoogleTest
#   aviary_pch_test_gui  aviary_pch_widgets and GoogleTest
# A target takes the group of what it links, however indirectly. Nothing here
# may depend on the QT_*_LIB macros (QtTest's headers do, so they are not
# listed): the owner and its users link different Qt modules. A header that
# does not parse as it did (GCC's -Winvalid-pch warns) only costs time.
#
# Tests compile without optimisation (AVIARY_TEST_OPTIMIZATION): the
# optimiser takes a third to a half of a test source's compile time, while a
# test's own code only drives the libraries, which keep the build's level.
# Precompiled headers must be built at the level of their users, so the test
# groups' owners take it too.
#
# AUTOMOC runs only for targets with a Q_OBJECT, Q_GADGET or Q_NAMESPACE in a
# source or in the header beside it: for the others it would only add a step
# and an empty source to compile.

# The linker: lld links our many test programs in a fraction of the time the
# default one takes; where it is missing the default one links as before.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" AVIARY_HAVE_LLD)
if(AVIARY_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
endif()

# ccache (the usual launcher here) caches a source compiled with a
# precompiled header only when allowed to take the header's macros and
# __TIME__ on trust; no source here uses __DATE__ or __TIME__. Without this
# every such compile would bypass the cache.
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    execute_process(COMMAND ${CMAKE_CXX_COMPILER_LAUNCHER} --get-config sloppiness
                    OUTPUT_VARIABLE sloppiness OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT sloppiness MATCHES "pch_defines" OR NOT sloppiness MATCHES "time_macros")
        string(JOIN "," sloppiness ${sloppiness} pch_defines time_macros)
        set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_SLOPPINESS=${sloppiness} ${CMAKE_CXX_COMPILER_LAUNCHER})
    endif()
endif()

set(aviary_pch_core_headers
    <algorithm> <array> <cstdint> <cstring> <functional> <memory> <optional>
    <string> <utility> <vector>
    <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QElapsedTimer> <QFile>
    <QFileInfo> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject> <QList>
    <QMap> <QObject> <QString> <QStringList> <QTemporaryDir> <QTimer> <QVariant>)
set(aviary_pch_widgets_headers ${aviary_pch_core_headers}
    <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QGridLayout>
    <QGroupBox> <QHBoxLayout> <QHeaderView> <QLabel> <QLineEdit> <QMenu>
    <QPushButton> <QTabWidget> <QTableView> <QVBoxLayout> <QWidget>)
set(aviary_pch_test_headers <gtest/gtest.h>)

function(aviary_add_pch_owner name)
    set(anchor ${CMAKE_BINARY_DIR}/pch/${name}.cpp)
    file(CONFIGURE OUTPUT ${anchor} CONTENT "// Generated: the precompiled headers of ${name} compile beside it.\n")
    add_library(${name} OBJECT EXCLUDE_FROM_ALL ${anchor})
    target_link_libraries(${name} PRIVATE ${ARGN})
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
endfunction()

# Every target defined in dir and below.
function(aviary_targets_in dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub ${subdirs})
        aviary_targets_in(${sub} more)
        list(APPEND targets ${more})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Whether target links lib, directly or through what it links.
function(aviary_links target lib out)
    set(seen ${target})
    set(queue ${target})
    list(LENGTH queue left)
    while(left GREATER 0)
        list(POP_FRONT queue current)
        list(LENGTH queue left)
        if(current STREQUAL lib)
            set(${out} TRUE PARENT_SCOPE)
            return()
        endif()
        if(NOT TARGET ${current})
            continue()
        endif()
        get_target_property(aliased ${current} ALIASED_TARGET)
        if(aliased)
            set(current ${aliased})
        endif()
        get_target_property(type ${current} TYPE)
        set(properties INTERFACE_LINK_LIBRARIES)
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            list(APPEND properties LINK_LIBRARIES)
        endif()
        foreach(property ${properties})
            get_target_property(deps ${current} ${property})
            if(NOT deps)
                continue()
            endif()
            foreach(dep ${deps})
                string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" dep "${dep}")
                if(dep MATCHES "^\\$<" OR dep IN_LIST seen)
                    continue()
                endif()
                list(APPEND seen ${dep})
                list(APPEND queue ${dep})
            endforeach()
            list(LENGTH queue left)
        endforeach()
    endwhile()
    set(${out} FALSE PARENT_SCOPE)
endfunction()

# Whether a source of target, or the header beside a source, declares a Qt
# meta-object.
function(aviary_needs_moc target out)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source ${sources})
        if(source MATCHES "^\\$<")
            set(${out} TRUE PARENT_SCOPE) # cannot tell: let AUTOMOC look
            return()
        endif()
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
        get_filename_component(dir ${path} DIRECTORY)
        get_filename_component(stem ${path} NAME_WE)
        foreach(file ${path} ${dir}/${stem}.h ${dir}/${stem}.hpp ${dir}/${stem}_p.h)
            if(EXISTS ${file} AND NOT IS_DIRECTORY ${file})
                file(STRINGS ${file} hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
                if(hits)
                    set(${out} TRUE PARENT_SCOPE)
                    return()
                endif()
            endif()
        endforeach()
    endforeach()
    set(${out} FALSE PARENT_SCOPE)
endfunction()

set(AVIARY_TEST_OPTIMIZATION "-O0" CACHE STRING
    "The optimisation level of the tests' own sources (empty: the build type's)")

function(aviary_speed_up_targets)
    aviary_targets_in(${PROJECT_SOURCE_DIR} targets)

    aviary_add_pch_owner(aviary_pch_core Qt6::Core)
    aviary_add_pch_owner(aviary_pch_widgets Qt6::Widgets)
    aviary_add_pch_owner(aviary_pch_test Qt6::Core GTest::gtest)
    aviary_add_pch_owner(aviary_pch_test_gui Qt6::Widgets GTest::gtest)
    target_precompile_headers(aviary_pch_core PRIVATE ${aviary_pch_core_headers})
    target_precompile_headers(aviary_pch_widgets PRIVATE ${aviary_pch_widgets_headers})
    target_precompile_headers(aviary_pch_test PRIVATE ${aviary_pch_core_headers} ${aviary_pch_test_headers})
    target_precompile_headers(aviary_pch_test_gui PRIVATE ${aviary_pch_widgets_headers} ${aviary_pch_test_headers})
    if(AVIARY_TEST_OPTIMIZATION)
        target_compile_options(aviary_pch_test PRIVATE ${AVIARY_TEST_OPTIMIZATION})
        target_compile_options(aviary_pch_test_gui PRIVATE ${AVIARY_TEST_OPTIMIZATION})
    endif()

    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
            continue()
        endif()
        get_target_property(automoc ${target} AUTOMOC)
        if(automoc)
            aviary_needs_moc(${target} moc)
            if(NOT moc)
                set_target_properties(${target} PROPERTIES AUTOMOC OFF)
            endif()
        endif()

        get_target_property(own ${target} PRECOMPILE_HEADERS)
        get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
        if(own OR reused)
            continue()
        endif()
        aviary_links(${target} GTest::gtest gtest)
        if(gtest AND AVIARY_TEST_OPTIMIZATION)
            target_compile_options(${target} PRIVATE ${AVIARY_TEST_OPTIMIZATION})
        endif()
        aviary_links(${target} Qt6::Core core)
        if(NOT core)
            continue()
        endif()
        aviary_links(${target} Qt6::Widgets widgets)
        if(gtest AND widgets)
            set(group aviary_pch_test_gui)
        elseif(gtest)
            set(group aviary_pch_test)
        elseif(widgets)
            set(group aviary_pch_widgets)
        else()
            set(group aviary_pch_core)
        endif()
        target_precompile_headers(${target} REUSE_FROM ${group})
    endforeach()
endfunction()
