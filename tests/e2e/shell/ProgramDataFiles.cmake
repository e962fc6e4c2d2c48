# The data files the program reads when it runs from the build tree are built with its target:
# each is removed, the target velmora alone is built (./dev run builds no other), and each must be
# there again. The tree is built already, so only what was removed is made.
# cmake -DBUILD=<build tree> -DFILES=<file>|<file>... -P ProgramDataFiles.cmake
string(REPLACE "|" ";" files "${FILES}")
if(NOT files)
  message(FATAL_ERROR "no data files were named")
endif()
foreach(file IN LISTS files)
  file(REMOVE ${file})
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target velmora
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "building velmora failed with ${result}:\n${out}${errors}")
endif()
foreach(file IN LISTS files)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "building velmora alone left out ${file}:\n${out}")
  endif()
endforeach()
