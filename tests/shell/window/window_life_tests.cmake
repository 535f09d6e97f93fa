# The window left alone (timers, folder watching) on the offscreen platform.
add_executable(window_idle_test ${CMAKE_CURRENT_LIST_DIR}/window_idle_test.cc)
target_link_libraries(window_idle_test PRIVATE zorella_window_rig Qt6::Test)
qt_test_discover_functions(window_idle_test ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)

# The program from start to exit, as separate processes: the real zorella, and
# the probe (RunProgram with a recording MIDI device, driven on its standard
# input).
add_executable(zorella_probe ${CMAKE_CURRENT_LIST_DIR}/program_probe.cc)
target_link_libraries(zorella_probe PRIVATE zorella_program zorella_shell_test_support)
add_executable(program_test ${CMAKE_CURRENT_LIST_DIR}/program_test.cc)
target_link_libraries(program_test PRIVATE zorella_program zorella_test_support GTest::gtest_main)
target_compile_definitions(program_test PRIVATE
  ZORELLA_PROGRAM="$<TARGET_FILE:zorella>" ZORELLA_PROBE="$<TARGET_FILE:zorella_probe>")
add_dependencies(program_test zorella zorella_probe)
set_target_properties(program_test PROPERTIES AUTOMOC OFF)
# The MIDI test starts a JACK server of its own.
gtest_discover_tests(program_test NO_PRETTY_VALUES PROPERTIES TIMEOUT 120 RESOURCE_LOCK jack)

add_executable(folder_model_test ${CMAKE_CURRENT_LIST_DIR}/folder_model_test.cc)
target_link_libraries(folder_model_test PRIVATE zorella_window zorella_test_support Qt6::Test)
qt_test_discover_functions(folder_model_test ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
