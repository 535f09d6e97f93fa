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
    # The yields of a run on X11: a stop, the closing, the progress display and
    # the largest run, with the window's events coming from the X server.
    add_test(NAME run_window_yields_under_x
             COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/own_x_server.sh $<TARGET_FILE:run_window_test>
                     --gtest_filter=*Stop*:*Closing*:*Progress*:*Percentages*:*Largest*:*HelpBox*)
    set_tests_properties(run_window_yields_under_x PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb"
                         TIMEOUT 300)
  endif()
endif()

# The watch of the window's event loop that the run's yield asks: on GLib's
# loop, and with Qt's own dispatcher (QT_NO_GLIB), where it always says yes.
if(TARGET zorella_window)
  add_executable(event_loop_watch_test ${CMAKE_CURRENT_LIST_DIR}/event_loop_watch_test.cc)
  target_link_libraries(event_loop_watch_test PRIVATE zorella_window GTest::gtest)
  gtest_discover_tests(event_loop_watch_test NO_PRETTY_VALUES
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  add_test(NAME event_loop_watch_without_glib COMMAND event_loop_watch_test)
  # And the run's yields on that dispatcher, where every yield processes.
  add_test(NAME run_window_yields_without_glib
           COMMAND run_window_test --gtest_filter=*Stop*:*Closing*:*Progress*:*Percentages*:*Largest*)
  set_tests_properties(event_loop_watch_without_glib run_window_yields_without_glib PROPERTIES
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_NO_GLIB=1")
endif()
