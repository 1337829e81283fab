# Runs EXE with ARGS (a ;-list) and fails unless it exits with 0 and its standard
# output matches every regular expression in MATCH (a ;-list).
execute_process(COMMAND ${EXE} ${ARGS} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 30)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${EXE} ${ARGS}: exit code ${rc}\n${out}${err}")
endif()
foreach(_re IN LISTS MATCH)
  if(NOT out MATCHES "${_re}")
    message(FATAL_ERROR "${EXE} ${ARGS}: output does not match '${_re}':\n${out}")
  endif()
endforeach()
