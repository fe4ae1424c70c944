# cmake -DICONV=... -DINPUT=UTF8_FILE -DOUTPUT=FILE -P to-cp932.cmake
# Writes INPUT converted to CP932; a character CP932 lacks fails the build rather than vanishing.
execute_process(COMMAND ${ICONV} -f UTF-8 -t CP932 ${INPUT}
                OUTPUT_FILE ${OUTPUT}.tmp RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE ${OUTPUT}.tmp)
  message(FATAL_ERROR "${INPUT}: not convertible to CP932 (iconv: ${rc})")
endif()
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
