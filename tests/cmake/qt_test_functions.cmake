# Each function of a Qt Test program as a ctest entry of its own, named
# Class.function, so that one failing function does not hide the others and
# each has its own time.
#
#   qt_test_discover_functions(TARGET [ENVIRONMENT var=value...] [TIMEOUT seconds])
#
# After every link the program lists its functions (-datatags), and
# qt_test_add_tests.cmake writes one entry per function into a file that
# ctest reads. The list comes from the program itself: a function added to
# the source is an entry after the next build, with no list to keep.

set(ZORELLA_QT_TEST_ADD_TESTS ${CMAKE_CURRENT_LIST_DIR}/qt_test_add_tests.cmake)

function(qt_test_discover_functions target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT" "ENVIRONMENT")
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 60)
  endif()
  set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_functions.cmake")
  # The settings of every entry, read by the script after the link.
  set(settings_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_functions_settings.cmake")
  file(WRITE "${settings_file}"
    "set(environment [==[${arg_ENVIRONMENT}]==])\nset(timeout ${arg_TIMEOUT})\n")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}"
      -D "PROGRAM=$<TARGET_FILE:${target}>"
      -D "SETTINGS_FILE=${settings_file}"
      -D "CTEST_FILE=${ctest_file}"
      -P "${ZORELLA_QT_TEST_ADD_TESTS}"
    BYPRODUCTS "${ctest_file}"
    VERBATIM)
  # Before the first build there is no list yet: one entry says so.
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_functions_include.cmake")
  file(WRITE "${include_file}"
    "if(EXISTS [==[${ctest_file}]==])\n"
    "  include([==[${ctest_file}]==])\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
