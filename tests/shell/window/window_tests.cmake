# The main window on the offscreen platform, and the program under a virtual
# X server.
add_executable(window_test ${CMAKE_CURRENT_LIST_DIR}/main_window_test.cc)
target_include_directories(window_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(window_test PRIVATE zorella_window Qt6::Test)
add_test(NAME window_test COMMAND window_test)
set_tests_properties(window_test PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
