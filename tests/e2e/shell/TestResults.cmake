# The summary `./dev test` closes with counts every test ctest ran, not only the GoogleTest cases:
# a run of ctest on a small project of its own (a test that passes, a script that fails, one that
# dies without a word, one skipped, one whose program is missing, which ctest does not run),
# beside a GoogleTest results file whose one case passed, must name the three failed tests (the one
# not run among them), count them in its closing line and exit 1.
# cmake -DSUMMARY=tools/test_results.py -DWORK=... -P TestResults.cmake
find_program(python python3 REQUIRED)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/project ${WORK}/results)
file(WRITE ${WORK}/project/CMakeLists.txt [[
cmake_minimum_required(VERSION 3.25)
project(Summed NONE)
enable_testing()
add_test(NAME passes COMMAND sh -c "exit 0")
add_test(NAME script_fails COMMAND sh -c "echo the stand-in listener did not start; exit 1")
add_test(NAME program_dies COMMAND sh -c "kill -SEGV $$")
add_test(NAME skips COMMAND sh -c "exit 77")
set_tests_properties(skips PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME program_missing COMMAND no_such_program_was_built)
]])
file(WRITE ${WORK}/results/unit.xml [[
<?xml version="1.0" encoding="UTF-8"?>
<testsuites tests="1" failures="0" disabled="0" errors="0" name="AllTests">
  <testsuite name="Suite" tests="1" failures="0" disabled="0" skipped="0" errors="0">
    <testcase name="Holds" file="a.cpp" line="3" status="run" result="completed" classname="Suite" />
  </testsuite>
</testsuites>
]])
execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK}/project -B ${WORK}/build RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the small project did not configure: ${result}")
endif()
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --output-junit ${WORK}/ctest.xml
                WORKING_DIRECTORY ${WORK}/build OUTPUT_QUIET ERROR_QUIET)
execute_process(COMMAND ${python} ${SUMMARY} ${WORK}/results ${WORK}/ctest.xml
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE errors)
string(STRIP "${out}" out)
string(REGEX REPLACE ".*\n" "" last "${out}")
if(NOT result EQUAL 1 OR NOT out MATCHES "1 cases in 1 test processes: 1 passed, 0 skipped, 0 failed"
   OR NOT out MATCHES "FAILED test script_fails: the stand-in listener did not start\n"
   OR NOT out MATCHES "FAILED test program_dies: "
   OR NOT out MATCHES "FAILED test program_missing: not run: Unable to find executable"
   OR NOT last MATCHES "^test results: 5 tests .*: 1 passed, 1 skipped, 3 failed$")
  message(FATAL_ERROR "the summary exited with ${result}:\n${out}\n${errors}")
endif()
