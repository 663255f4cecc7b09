# aviary_add_test(NAME name SOURCES ... LIBS ... [GUI] [LABELS ...] [SHARDS ...])
# A GoogleTest executable registered with CTest. Its main() makes a
# QCoreApplication, or a QApplication with GUI (offscreen platform).
# SHARDS: instead of one CTest test, one per instantiation prefix given
# (name_Prefix runs Prefix/*), which ctest -j runs side by side.
function(aviary_add_test)
    cmake_parse_arguments(T "GUI" "NAME" "SOURCES;LIBS;LABELS;SHARDS" ${ARGN})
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
    set(tests)
    if(T_SHARDS)
        foreach(shard ${T_SHARDS})
            add_test(NAME ${T_NAME}_${shard} COMMAND ${T_NAME} --gtest_filter=${shard}/*)
            list(APPEND tests ${T_NAME}_${shard})
        endforeach()
    else()
        add_test(NAME ${T_NAME} COMMAND ${T_NAME})
        set(tests ${T_NAME})
    endif()
    set_property(GLOBAL APPEND PROPERTY AVIARY_TEST_TARGETS ${T_NAME})
    set_tests_properties(${tests} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
        LABELS "${T_LABELS}")
endfunction()

# aviary_add_benchmark(NAME name SOURCES ... LIBS ... [CORE_APP]): built, not
# run by ctest. CORE_APP: its main() makes a QCoreApplication.
function(aviary_add_benchmark)
    cmake_parse_arguments(B "CORE_APP" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${B_NAME} ${B_SOURCES})
    target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark)
    target_include_directories(${B_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    if(B_CORE_APP)
        target_link_libraries(${B_NAME} PRIVATE aviary_bench_main_core)
    endif()
    set_target_properties(${B_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
