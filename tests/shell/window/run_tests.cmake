# The run in the real main window, pressed with Qt Test on the offscreen
# platform; the keyboard case again under a virtual X server.
if(TARGET zorella_window)
  add_executable(run_window_test ${CMAKE_CURRENT_LIST_DIR}/run_window_test.cc)
  target_link_libraries(run_window_test PRIVATE zorella_window zorella_test_support Qt6::Test GIF::GIF
                                          GTest::gtest)
  gtest_discover_tests(run_window_test PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  find_program(ZORELLA_XVFB_RUN xvfb-run)
  if(ZORELLA_XVFB_RUN)
    add_test(NAME run_window_keyboard_under_x
             COMMAND ${ZORELLA_XVFB_RUN} -a $<TARGET_FILE:run_window_test>
                     --gtest_filter=*KeyboardSpaceOnTheFocusedStart*)
    # xvfb-run -a picks a free display number, but two servers started side by
    # side (see window_under_xvfb) may pick the same one.
    set_tests_properties(run_window_keyboard_under_x PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb"
                         RESOURCE_LOCK xvfb)
  endif()
endif()
