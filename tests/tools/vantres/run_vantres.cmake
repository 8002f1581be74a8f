# Runs the vantres binary once and checks its exit code and, when given, its standard output.
#   -DVANTRES=path  -DARGS=arg|arg|...  -DEXPECTED_CODE=n
#   [-DEXPECTED_OUT=file with the exact standard output]  [-DEXPECTED_ERR=regex for standard error]
string(REPLACE "|" ";" args "${ARGS}")
execute_process(COMMAND "${VANTRES}" ${args}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE code)
if(NOT code EQUAL EXPECTED_CODE)
  message(FATAL_ERROR "vantres ${args}: exit code ${code}, expected ${EXPECTED_CODE}\n${err}")
endif()
if(DEFINED EXPECTED_OUT)
  file(READ "${EXPECTED_OUT}" expected)
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "vantres ${args}: standard output differs\n--- got\n${out}--- expected\n${expected}")
  endif()
endif()
if(DEFINED EXPECTED_ERR AND NOT err MATCHES "${EXPECTED_ERR}")
  message(FATAL_ERROR "vantres ${args}: standard error does not match ${EXPECTED_ERR}\n${err}")
endif()
