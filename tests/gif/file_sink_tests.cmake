add_executable(file_sink_test ${CMAKE_CURRENT_LIST_DIR}/file_sink_test.cc)
target_link_libraries(file_sink_test PRIVATE zorella_file_sink GTest::gtest_main)
gtest_discover_tests(file_sink_test)
