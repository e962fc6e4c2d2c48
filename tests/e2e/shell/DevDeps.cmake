# ./dev deps where sudo is not installed and the user is not root: it names the missing packages
# and says how to install them, and fails, rather than failing with a shell error.
# cmake -DDEV=... -DWORK=... -P DevDeps.cmake
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(uid STREQUAL "0")
  message(STATUS "run as root, ./dev deps installs what is missing: nothing to check here")
  return()
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/copy/tools ${WORK}/bin)
file(COPY ${DEV} DESTINATION ${WORK}/copy)
file(WRITE ${WORK}/copy/tools/debian-packages.txt "# what the copy needs\nvelmora-no-such-package\nbash\n")
# A PATH with what the script uses, and no sudo.
foreach(tool bash sed dpkg-query grep id dirname)
  find_program(found_${tool} ${tool} REQUIRED)
  file(CREATE_LINK ${found_${tool}} ${WORK}/bin/${tool} SYMBOLIC)
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E env PATH=${WORK}/bin ${WORK}/bin/bash ${WORK}/copy/dev deps
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE errors TIMEOUT 60)
if(result STREQUAL "0" OR NOT errors MATCHES "these Debian packages are missing: velmora-no-such-package\n"
   OR NOT errors MATCHES "apt-get install --no-install-recommends velmora-no-such-package" OR errors MATCHES "not found")
  message(FATAL_ERROR "./dev deps without sudo exited with ${result}:\n${out}${errors}")
endif()
