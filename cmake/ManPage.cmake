# Run with cmake -P: turns one manual page source (scdoc) into a compressed
# troff page. Variables: SCDOC, GZIP, SOURCE, OUTPUT (the page, OUTPUT.gz is
# written beside it) and VERSION (for the page's footer).
configure_file(${SOURCE} ${OUTPUT}.scd @ONLY)
execute_process(COMMAND ${SCDOC} INPUT_FILE ${OUTPUT}.scd OUTPUT_FILE ${OUTPUT}
    RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    file(REMOVE ${OUTPUT})
    message(FATAL_ERROR "scdoc refused ${SOURCE}: ${err}")
endif()
# -n: no name or time stamp inside, so the same source gives the same file.
execute_process(COMMAND ${GZIP} -9nkf ${OUTPUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${OUTPUT}")
endif()
