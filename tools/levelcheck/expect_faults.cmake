# Runs levelcheck on a deliberately broken campaign (ROOT) and requires that it
# fails and names every fault listed in EXPECTED, one regular expression a line.
# A checker that passes everything would pass the real campaign too; this is
# what keeps it honest.
execute_process(COMMAND ${CHECKER} --resources=${ROOT} --jobs=2
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "levelcheck exited with '${rc}', expected 1\n${out}${err}")
endif()
file(STRINGS ${EXPECTED} patterns)
foreach(pattern IN LISTS patterns)
  string(REGEX MATCH "${pattern}" hit "${out}")
  if(NOT hit)
    message(FATAL_ERROR "levelcheck did not report: ${pattern}\n${out}")
  endif()
endforeach()
