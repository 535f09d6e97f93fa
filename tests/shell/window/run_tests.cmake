# The generation run against a scripted window (no Qt).
add_executable(run_controller_test ${CMAKE_CURRENT_LIST_DIR}/run_controller_test.cc)
target_link_libraries(run_controller_test PRIVATE zorella_generation_run GIF::GIF GTest::gtest_main)
gtest_discover_tests(run_controller_test)
