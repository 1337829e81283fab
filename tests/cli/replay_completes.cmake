# Replays a recorded run of the overworld slice headless over a fresh per-user data folder
# under WORK and fails unless the slice was completed on its first attempt: the save holds
# one completed run and no rewind.
#   cmake -DEXE=kelvarine -DREPLAY=file.jsonl -DWINDOW=WxH -DWORK=dir -P replay_completes.cmake
string(RANDOM LENGTH 10 _tag)
set(home "${WORK}/replay-${_tag}")
file(REMOVE_RECURSE "${home}")
file(MAKE_DIRECTORY "${home}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${home} ${EXE} --overworld --headless --window=${WINDOW}
                        --replay=${REPLAY} --quit-after=200
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 300)
set(_save "")
if(EXISTS "${home}/kelvarine/kelvarine_save.json")
  file(READ "${home}/kelvarine/kelvarine_save.json" _save)
endif()
file(REMOVE_RECURSE "${home}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "replay of ${REPLAY}: exit code ${rc}\n${out}${err}")
endif()
string(JSON _done ERROR_VARIABLE _e1 GET "${_save}" total_runs_completed)
string(JSON _rewinds ERROR_VARIABLE _e2 GET "${_save}" total_rewinds)
if(_e1 OR _e2 OR NOT _done EQUAL 1 OR NOT _rewinds EQUAL 0)
  message(FATAL_ERROR "replay of ${REPLAY}: completed ${_done} time(s) with ${_rewinds} rewind(s), not once on the first attempt\n${_save}")
endif()
message(STATUS "the recorded run completed the slice on its first attempt")
