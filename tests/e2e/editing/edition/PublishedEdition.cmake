# Publishing a view as a user does (publish_view.vls on one_block.vl), then the container read by
# another program: GraphicsMagick must read it as a PICT of the view pane's size (670 by 512). Its
# reader leaves out the lines a view is drawn with, so only the frame is compared here; what the
# picture holds is the view pane's own picture, as copying the selection makes it. A cancelled save
# dialog writes nothing.
# cmake -DVELMORA=... -DGM=... -DWORK=... -DCONFIG=... -P PublishedEdition.cmake
file(REMOVE_RECURSE ${WORK} ${CONFIG})
file(MAKE_DIRECTORY ${WORK} ${CONFIG})
set(ENV{XDG_CONFIG_HOME} ${CONFIG})
set(here ${CMAKE_CURRENT_LIST_DIR})
file(COPY ${here}/../one_block.vl DESTINATION ${WORK})

execute_process(COMMAND ${VELMORA} --headless ${here}/publish_view.vls one_block.vl
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the publishing script ended with ${result}:\n${errors}")
endif()
string(REGEX MATCHALL "putfile[^\n]*" dialogs "${errors}")
list(LENGTH dialogs count)
if(NOT count EQUAL 2 OR NOT dialogs MATCHES "Corner edition.*Corner edition")
  message(FATAL_ERROR "expected two save dialogs proposing \"Corner edition\":\n${errors}")
endif()
file(GLOB written RELATIVE ${WORK} ${WORK}/*)
list(SORT written)
if(NOT written STREQUAL "one_block.vl;published view.pict")
  message(FATAL_ERROR "the folder holds ${written}: the cancelled dialog wrote a file, or the answered one none")
endif()

if(NOT GM)
  message(STATUS "GraphicsMagick (gm) is not installed: the edition is not read back")
  return()
endif()
execute_process(COMMAND ${GM} identify "published view.pict" WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE result OUTPUT_VARIABLE identified ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT identified MATCHES "PICT 670x512")
  message(FATAL_ERROR "gm does not read the edition as the view's picture:\n${identified}${errors}")
endif()
