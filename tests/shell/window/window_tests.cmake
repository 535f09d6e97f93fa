# The main window on the offscreen platform, and the program under a virtual
# X server.
add_executable(window_test ${CMAKE_CURRENT_LIST_DIR}/main_window_test.cc)
target_link_libraries(window_test PRIVATE zorella_window_rig Qt6::Test)
# One ctest entry per test function (MainWindowTest.FirstStartShowsTheDefaults...).
qt_test_discover_functions(window_test ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

add_executable(window_screens_test ${CMAKE_CURRENT_LIST_DIR}/window_screens_test.cc)
target_link_libraries(window_screens_test PRIVATE zorella_window_rig Qt6::Test)
find_program(XVFB Xvfb)
find_program(XAUTH xauth)
find_program(XDOTOOL xdotool)
if(XVFB AND XAUTH AND XDOTOOL)
  # On an X server of its own (own_x_server.sh), so it runs beside any other.
  add_test(NAME window_under_xvfb
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/window_xvfb_test.sh
      $<TARGET_FILE:zorella> $<TARGET_FILE:window_screens_test>
      ${PROJECT_BINARY_DIR}/screenshots)
  set_tests_properties(window_under_xvfb PROPERTIES TIMEOUT 120)
else()
  message(WARNING "Xvfb, xauth or xdotool not found: the window is not tested on X11")
endif()

# The desktop's view of the program: entry, metadata, and where they install.
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
find_program(APPSTREAMCLI appstreamcli)
if(DESKTOP_FILE_VALIDATE)
  add_test(NAME desktop_entry_valid
    COMMAND ${DESKTOP_FILE_VALIDATE} ${PROJECT_SOURCE_DIR}/resources/org.example.zorella.desktop)
  # desktop-file-validate reports problems but may still exit 0 on warnings.
  set_tests_properties(desktop_entry_valid PROPERTIES FAIL_REGULAR_EXPRESSION "error|warning")
else()
  message(WARNING "desktop-file-validate not found: the desktop entry is not checked")
endif()
if(APPSTREAMCLI)
  add_test(NAME metainfo_valid
    COMMAND ${APPSTREAMCLI} validate --no-net
      ${PROJECT_SOURCE_DIR}/resources/org.example.zorella.metainfo.xml)
else()
  message(WARNING "appstreamcli not found: the AppStream metadata is not checked")
endif()
add_test(NAME desktop_files_install
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/window_install_test.sh ${PROJECT_BINARY_DIR}
    ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_DATADIR})

# Every kind of box over the window on X servers of their own under openbox:
# on the screen at every size and scale, and idle while it waits.
add_executable(box_screens_test ${CMAKE_CURRENT_LIST_DIR}/box_screens_test.cc)
target_link_libraries(box_screens_test PRIVATE zorella_window_rig Qt6::Test)
if(XVFB AND XAUTH)
  foreach(mode placement cpu)
    add_test(NAME boxes_under_xvfb_${mode}
      COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/boxes_xvfb_test.sh $<TARGET_FILE:box_screens_test>
        ${PROJECT_BINARY_DIR}/screenshots/boxes ${mode})
    set_tests_properties(boxes_under_xvfb_${mode} PROPERTIES TIMEOUT 240)
  endforeach()
endif()
