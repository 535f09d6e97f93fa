# The window left alone (timers, folder watching) on the offscreen platform.
add_executable(window_idle_test ${CMAKE_CURRENT_LIST_DIR}/window_idle_test.cc)
target_include_directories(window_idle_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(window_idle_test PRIVATE zorella_window Qt6::Test)
add_test(NAME window_idle_test COMMAND window_idle_test)
set_tests_properties(window_idle_test PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
