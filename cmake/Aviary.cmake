# aviary_add_test(NAME name SOURCES ... LIBS ... [GUI] [LABELS ...])
# A GoogleTest executable registered with CTest. Its main() makes a
# QCoreApplication, or a QApplication with GUI (offscreen platform).
function(aviary_add_test)
    cmake_parse_arguments(T "GUI" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    if(T_GUI)
        set(test_main aviary_test_main_gui)
    else()
        set(test_main aviary_test_main_core)
    endif()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} ${test_main} GTest::gtest GTest::gmock)
    set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_compile_definitions(${T_NAME} PRIVATE
        AVIARY_BIN_DIR="${AVIARY_BIN_DIR}"
        AVIARY_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        AVIARY_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/../shared/fixtures")
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_property(GLOBAL APPEND PROPERTY AVIARY_TEST_TARGETS ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
        LABELS "${T_LABELS}")
endfunction()

# aviary_add_benchmark(NAME name SOURCES ... LIBS ...): built, not run by ctest.
function(aviary_add_benchmark)
    cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${B_NAME} ${B_SOURCES})
    target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark)
    set_target_properties(${B_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
