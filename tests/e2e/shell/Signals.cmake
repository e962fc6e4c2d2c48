# SIGTERM and SIGINT (kill, timeout, Ctrl+C in a terminal) end a windowed program promptly at
# any point, also while an alert waits for an answer, with the status 128 + the signal's number.
# The alert is the one a file that is no document brings up at start.
# cmake -DVELMORA=... -DWORK=... -DCONFIG=... -P Signals.cmake
file(REMOVE_RECURSE ${WORK} ${CONFIG})
file(MAKE_DIRECTORY ${WORK} ${CONFIG})
set(ENV{XDG_CONFIG_HOME} ${CONFIG})
set(ENV{SDL_VIDEODRIVER} dummy)
file(WRITE ${WORK}/notes.txt "Shopping list\n")
find_program(TIMEOUT timeout REQUIRED)
# Each run gets its signal after 5 seconds, and is killed 30 seconds later should it not end.
foreach(case "TERM;143;notes.txt" "INT;130;notes.txt" "TERM;143;")
  list(GET case 0 signal)
  list(GET case 1 expected)
  list(LENGTH case parts)
  set(files)
  if(parts GREATER 2)
    list(GET case 2 files)
  endif()
  execute_process(COMMAND ${TIMEOUT} --preserve-status -s ${signal} -k 30 5 ${VELMORA} ${files}
                  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE result ERROR_VARIABLE errors TIMEOUT 120)
  if(NOT result STREQUAL expected)
    message(FATAL_ERROR "SIG${signal} with '${files}' given ended velmora with ${result}, not ${expected}:\n${errors}")
  endif()
endforeach()
