# Run after the link of a Qt Test program (see qt_test_functions.cmake):
# writes CTEST_FILE with one ctest entry per test function of PROGRAM.
#   cmake -D PROGRAM=... -D SETTINGS_FILE=... -D CTEST_FILE=... -P qt_test_add_tests.cmake

cmake_minimum_required(VERSION 3.25)
include("${SETTINGS_FILE}")

# The listing makes the program's QApplication, which needs a platform.
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen "${PROGRAM}" -datatags
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result
  TIMEOUT 60)
if(NOT result EQUAL 0)
  file(REMOVE "${CTEST_FILE}")
  message(FATAL_ERROR "${PROGRAM} -datatags failed (${result}):\n${listing}\n${errors}")
endif()

# Lines are "Class function" or "Class function tag"; a function with data
# rows shows once per row and is one entry for all of them.
string(REPLACE "\n" ";" lines "${listing}")
set(names "")
set(content "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^([A-Za-z_][A-Za-z0-9_]*) ([A-Za-z_][A-Za-z0-9_]*)( .*)?$")
    continue()
  endif()
  set(class "${CMAKE_MATCH_1}")
  set(function "${CMAKE_MATCH_2}")
  set(name "${class}.${function}")
  if(name IN_LIST names)
    continue()
  endif()
  list(APPEND names "${name}")
  string(APPEND content "add_test([==[${name}]==] [==[${PROGRAM}]==] [==[${function}]==])\n")
  string(APPEND content "set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT ${timeout}")
  if(environment)
    string(APPEND content " ENVIRONMENT [==[${environment}]==]")
  endif()
  string(APPEND content ")\n")
endforeach()
if(NOT names)
  file(REMOVE "${CTEST_FILE}")
  message(FATAL_ERROR "${PROGRAM} -datatags listed no test function:\n${listing}")
endif()
file(WRITE "${CTEST_FILE}" "${content}")
