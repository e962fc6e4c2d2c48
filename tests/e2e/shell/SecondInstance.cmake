# One window at a time is a rule for the user's sessions. A run on a video driver that shows
# nothing (SDL_VIDEODRIVER=offscreen or dummy, as for running without a screen on purpose) is no
# session: like a headless run it runs beside a window, takes no part in the one-instance rule
# and neither reads nor writes the frame's placement. (A second real window hands its files to
# the first: that is tested under Xvfb.) The running window is stood in for by a lock on the same
# file.
# cmake -DVELMORA=... -DWORK=... -DCONFIG=... -P SecondInstance.cmake
file(REMOVE_RECURSE ${WORK} ${CONFIG})
file(MAKE_DIRECTORY ${WORK} ${CONFIG}/velmora)
set(ENV{XDG_CONFIG_HOME} ${CONFIG})
set(ini ${CONFIG}/velmora/vl.ini)
set(placement "[FRAME]\nMaximized=0\nleft=100\ntop=50\nright=740\nbottom=530\n")
file(WRITE ${ini} "${placement}")
file(WRITE ${WORK}/fails.vls "expect alert 9999\n")

file(LOCK ${CONFIG}/velmora/velmora.lock GUARD PROCESS RESULT_VARIABLE locked TIMEOUT 5)
if(NOT locked STREQUAL "0")
  message(FATAL_ERROR "could not take the lock: ${locked}")
endif()
foreach(driver dummy offscreen)
  set(ENV{SDL_VIDEODRIVER} ${driver})
  execute_process(COMMAND ${VELMORA} --snapshot-after 1 ${driver}.png WORKING_DIRECTORY ${WORK} RESULT_VARIABLE result
                  ERROR_VARIABLE errors TIMEOUT 60)
  if(NOT result STREQUAL "0" OR errors MATCHES "another Velmora is running" OR NOT EXISTS ${WORK}/${driver}.png)
    message(FATAL_ERROR "a run on the ${driver} driver beside a window exited with ${result}: ${errors}")
  endif()
  file(READ ${ini} text)
  if(NOT text STREQUAL placement)
    message(FATAL_ERROR "a run on the ${driver} driver changed the INI file's placement:\n${text}")
  endif()
endforeach()

execute_process(COMMAND ${VELMORA} --headless fails.vls WORKING_DIRECTORY ${WORK} RESULT_VARIABLE result
                ERROR_VARIABLE errors)
if(NOT result STREQUAL "1")
  message(FATAL_ERROR "a headless run beside the window exited with ${result}, expected 1: ${errors}")
endif()
file(LOCK ${CONFIG}/velmora/velmora.lock RELEASE)
