# The main window on the offscreen platform, and the program under a virtual
# X server.
add_executable(window_test ${CMAKE_CURRENT_LIST_DIR}/main_window_test.cc)
target_include_directories(window_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(window_test PRIVATE zorella_window Qt6::Test)
add_test(NAME window_test COMMAND window_test)
set_tests_properties(window_test PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

add_executable(window_screens_test ${CMAKE_CURRENT_LIST_DIR}/window_screens_test.cc)
target_include_directories(window_screens_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(window_screens_test PRIVATE zorella_window Qt6::Test)
add_test(NAME window_under_xvfb
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/window_xvfb_test.sh
    $<TARGET_FILE:zorella> $<TARGET_FILE:window_screens_test>
    ${PROJECT_BINARY_DIR}/screenshots)
set_tests_properties(window_under_xvfb PROPERTIES TIMEOUT 120)
