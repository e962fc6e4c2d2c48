# Folders are layers. vl_check_layers(<folders>... [APART <folders>...]...), given the folders of
# src/ ground first, writes the manifest build/layers.txt (the folders in order, each group of
# folders kept apart, then every library vl_library made with its folder and the libraries it
# links directly) and adds the test build_layers: CheckLayers.sh refuses an include (in quotes or
# angle brackets) or a link that points to a folder above its own or between two folders of one
# APART group, a folder of src/ that has no place in the order, and a header name that two
# folders share.
function(vl_check_layers)
  set(manifest "")
  set(group "")
  foreach(folder IN LISTS ARGN ITEMS APART)
    if(folder STREQUAL "APART")
      if(group)
        list(JOIN group " " group)
        string(APPEND manifest "apart ${group}\n")
      endif()
      set(group "")
      set(apart TRUE)
    elseif(apart)
      list(APPEND group ${folder})
    else()
      string(APPEND manifest "layer ${folder}\n")
    endif()
  endforeach()
  get_property(libraries GLOBAL PROPERTY VL_LIBRARIES)
  foreach(library IN LISTS libraries)
    get_target_property(folder ${library} SOURCE_DIR)
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${folder})
    get_target_property(links ${library} LINK_LIBRARIES)
    if(NOT links)
      set(links "")
    endif()
    list(JOIN links " " links)
    string(APPEND manifest "lib ${library} ${folder} ${links}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/layers.txt "${manifest}")
  add_test(NAME build_layers
    COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/layers.txt)
  set_tests_properties(build_layers PROPERTIES LABELS build TIMEOUT 120)
endfunction()

# The check itself, on a small tree with one fault of each kind and an include that points up
# between two rooms of one library (tests/fixtures/layers): it must fail and name exactly those faults.
add_test(NAME build_layers_names_each_fault
  COMMAND bash -c "out=$(bash \"$0\" \"$1\" \"$1/layers.txt\") && exit 1; diff <(sort \"$1/expected.txt\") <(echo \"$out\" | sort)"
    ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.sh ${CMAKE_SOURCE_DIR}/tests/fixtures/layers)
set_tests_properties(build_layers_names_each_fault PROPERTIES LABELS build TIMEOUT 60)
