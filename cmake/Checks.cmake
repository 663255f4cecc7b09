# Sanitizer and fuzzing builds. Both are off by default; the checks stage of
# `scripts/aviary test` and `scripts/fuzz` turn them on in build dirs of their own.
#
#   -DAVIARY_SANITIZE=address,undefined   (or thread) every target built with those sanitizers
#   -DAVIARY_FUZZ=ON                      libFuzzer targets in tests/fuzz (clang); implies
#                                         address,undefined and coverage for every target
#   -DAVIARY_FUZZ_SANITIZE=undefined      a fuzz build with fewer sanitizers, for long runs
#                                         (ASan slows the file targets about tenfold); "none" for none
set(AVIARY_SANITIZE "" CACHE STRING "Sanitizers for every target, e.g. address,undefined or thread")
option(AVIARY_FUZZ "Build the libFuzzer targets in tests/fuzz (clang only)" OFF)
set(AVIARY_FUZZ_SANITIZE "address,undefined" CACHE STRING "Sanitizers of a fuzz build: address,undefined, undefined or none")

set(aviary_sanitize "${AVIARY_SANITIZE}")
if(AVIARY_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "AVIARY_FUZZ needs clang: -DCMAKE_CXX_COMPILER=clang++")
    endif()
    set(fuzz_sanitize "${AVIARY_FUZZ_SANITIZE}")
    if(fuzz_sanitize STREQUAL "none")
        set(fuzz_sanitize "")
    endif()
    if(aviary_sanitize AND NOT aviary_sanitize STREQUAL fuzz_sanitize)
        message(FATAL_ERROR "AVIARY_FUZZ builds with ${AVIARY_FUZZ_SANITIZE}, not ${aviary_sanitize}")
    endif()
    set(aviary_sanitize "${fuzz_sanitize}")
    # Coverage for the fuzzer everywhere; only the targets themselves link libFuzzer's main.
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(aviary_sanitize)
    add_compile_options(-fsanitize=${aviary_sanitize} -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${aviary_sanitize})
    if(aviary_sanitize MATCHES "undefined")
        # A report is a failure, not a line in a log nobody reads.
        add_compile_options(-fno-sanitize-recover=undefined)
    endif()
endif()

# The headless part: the widget-free libraries, their tests and the fuzz
# targets, for the sanitizer stage that cannot afford to build the windows.
# A test is headless when nothing it links or depends on, however indirectly,
# is a widget or GUI library. The target aviary_headless builds them all, and
# headless-tests.regex in the build dir selects them: ctest -R "$(cat ...)".
set(aviary_gui_libraries Qt6::Widgets Qt6::Gui Qt6::PrintSupport Qt::Widgets Qt::Gui Qt::PrintSupport)

function(aviary_uses_gui target out)
    get_property(known GLOBAL PROPERTY "aviary_gui_${target}" SET)
    if(known)
        get_property(result GLOBAL PROPERTY "aviary_gui_${target}")
        set(${out} ${result} PARENT_SCOPE)
        return()
    endif()
    set_property(GLOBAL PROPERTY "aviary_gui_${target}" FALSE) # ends cycles
    set(result FALSE)
    if(target IN_LIST aviary_gui_libraries)
        set(result TRUE)
    elseif(TARGET ${target})
        get_target_property(type ${target} TYPE)
        set(deps)
        foreach(property INTERFACE_LINK_LIBRARIES LINK_LIBRARIES MANUALLY_ADDED_DEPENDENCIES)
            if(property STREQUAL "LINK_LIBRARIES" AND type STREQUAL "INTERFACE_LIBRARY")
                continue()
            endif()
            get_target_property(values ${target} ${property})
            if(values)
                list(APPEND deps ${values})
            endif()
        endforeach()
        foreach(dep ${deps})
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" dep "${dep}")
            if(dep MATCHES "^\\$<")
                continue()
            endif()
            aviary_uses_gui(${dep} dep_gui)
            if(dep_gui)
                set(result TRUE)
                break()
            endif()
        endforeach()
    endif()
    set_property(GLOBAL PROPERTY "aviary_gui_${target}" ${result})
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# Called once every test is defined.
function(aviary_mark_headless_tests)
    add_custom_target(aviary_headless)
    get_property(tests GLOBAL PROPERTY AVIARY_TEST_TARGETS)
    get_property(fuzzers GLOBAL PROPERTY AVIARY_FUZZ_TARGETS)
    set(headless)
    foreach(test ${tests})
        aviary_uses_gui(${test} gui)
        if(NOT gui)
            list(APPEND headless ${test})
        endif()
    endforeach()
    # The seed replays are tests named after their targets.
    list(APPEND headless ${fuzzers})
    if(headless)
        add_dependencies(aviary_headless ${headless})
    endif()
    list(JOIN headless "|" alternatives)
    # A sharded test runs as <name>_<shard number>.
    file(WRITE ${CMAKE_BINARY_DIR}/headless-tests.regex "^(${alternatives})(_[0-9]+)?$")
endfunction()
