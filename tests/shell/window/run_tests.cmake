# The run in the real main window, pressed with Qt Test on the offscreen
# platform; the keyboard case again under a virtual X server.
if(TARGET zorella_window)
  add_executable(run_window_test ${CMAKE_CURRENT_LIST_DIR}/run_window_test.cc)
  target_link_libraries(run_window_test PRIVATE zorella_window_rig Qt6::Test GTest::gtest)
  gtest_discover_tests(run_window_test NO_PRETTY_VALUES PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  find_program(ZORELLA_XVFB Xvfb)
  find_program(ZORELLA_XAUTH xauth)
  if(ZORELLA_XVFB AND ZORELLA_XAUTH)
    # On an X server of its own (own_x_server.sh), so it runs beside any other.
    add_test(NAME run_window_keyboard_under_x
             COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/own_x_server.sh $<TARGET_FILE:run_window_test>
                     --gtest_filter=*KeyboardSpaceOnTheFocusedStart*)
    set_tests_properties(run_window_keyboard_under_x PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb")
  endif()
endif()
