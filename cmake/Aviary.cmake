# aviary_add_test(NAME name SOURCES ... LIBS ... [GUI] [LABELS ...] [SHARDS n])
# A GoogleTest executable registered with CTest. Its main() makes a
# QCoreApplication, or a QApplication with GUI (offscreen platform).
# SHARDS n: instead of one CTest test, n of them, name_1 ... name_n, each
# running every n-th of the executable's tests (GoogleTest's own sharding),
# so that ctest -j runs them side by side; a new test lands in one of them
# by itself.
# LABELS e2e: the tests run the programs against simulated devices and spend
# their time waiting on them rather than computing (see aviary_test_share).
function(aviary_add_test)
    cmake_parse_arguments(T "GUI" "NAME;SHARDS" "SOURCES;LIBS;LABELS" ${ARGN})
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
        foreach(index RANGE 1 ${T_SHARDS})
            math(EXPR zero_based "${index} - 1")
            add_test(NAME ${T_NAME}_${index} COMMAND ${T_NAME})
            set_tests_properties(${T_NAME}_${index} PROPERTIES
                ENVIRONMENT "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${zero_based}")
            list(APPEND tests ${T_NAME}_${index})
        endforeach()
    else()
        add_test(NAME ${T_NAME} COMMAND ${T_NAME})
        set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
        set(tests ${T_NAME})
    endif()
    set_property(GLOBAL APPEND PROPERTY AVIARY_TEST_TARGETS ${T_NAME})
    set_tests_properties(${tests} PROPERTIES LABELS "${T_LABELS}")
    if("e2e" IN_LIST T_LABELS)
        aviary_test_share(WAITS ${tests})
    else()
        aviary_test_share(${tests})
    endif()
endfunction()

# aviary_test_share([WAITS] test ...): the share of a processor each test
# holds while it runs, as a CTest resource. The build dir's
# test-resources.json has two "cpu" slots per processor, and `scripts/aviary
# test` runs ctest with it and two jobs per processor: a test that computes
# holds both slots of one, one that waits holds one slot. So as many
# computing tests run at once as there are processors, and two waiting ones
# take the place of one. More waiting tests at once made the rows that allow
# a device one second fail on a busy machine. Without --resource-spec-file
# ctest ignores the shares.
set(AVIARY_TEST_SLOTS_PER_PROCESSOR 2)
function(aviary_test_share)
    cmake_parse_arguments(S "WAITS" "" "" ${ARGN})
    if(S_WAITS)
        set(slots 1)
    else()
        set(slots ${AVIARY_TEST_SLOTS_PER_PROCESSOR})
    endif()
    set_tests_properties(${S_UNPARSED_ARGUMENTS} PROPERTIES RESOURCE_GROUPS "cpu:${slots}")
endfunction()
cmake_host_system_information(RESULT aviary_processors QUERY NUMBER_OF_LOGICAL_CORES)
math(EXPR aviary_cpu_slots "${aviary_processors} * ${AVIARY_TEST_SLOTS_PER_PROCESSOR}")
file(WRITE ${CMAKE_BINARY_DIR}/test-resources.json
     "{\"version\": {\"major\": 1, \"minor\": 0},\n"
     " \"local\": [{\"cpu\": [{\"id\": \"0\", \"slots\": ${aviary_cpu_slots}}]}]}\n")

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
