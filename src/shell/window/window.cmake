# The main window (zorella_window) and the program a user starts (zorella).
find_package(PkgConfig REQUIRED)
# The run's yield reads the sources of Qt's GLib event loop.
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)
add_library(zorella_window STATIC
  ${CMAKE_CURRENT_LIST_DIR}/caption_fit.cc
  ${CMAKE_CURRENT_LIST_DIR}/event_loop_watch.cc
  ${CMAKE_CURRENT_LIST_DIR}/exit_signals.cc
  ${CMAKE_CURRENT_LIST_DIR}/folder_model.cc
  ${CMAKE_CURRENT_LIST_DIR}/main_window.cc
  ${CMAKE_CURRENT_LIST_DIR}/progress_bitmap.cc
  ${CMAKE_CURRENT_LIST_DIR}/window_widgets.cc
)
zorella_public_headers(zorella_window shell/window)
target_link_libraries(zorella_window PUBLIC
  Qt6::Core Qt6::Gui Qt6::Widgets
  zorella_shell_services zorella_generation_run zorella_generation zorella_music zorella_platform
  zorella_shared)
target_link_libraries(zorella_window PRIVATE PkgConfig::GLIB)

# The program from start to exit, with the platform's services; tests start
# it with some of them replaced.
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
add_library(zorella_program STATIC
  ${CMAKE_CURRENT_LIST_DIR}/program.cc
  ${CMAKE_CURRENT_LIST_DIR}/startup_environment.cc
)
target_link_libraries(zorella_program PUBLIC zorella_window PRIVATE PkgConfig::XCB)
if(TARGET zorella_midi_rtmidi)
  target_link_libraries(zorella_program PRIVATE zorella_midi_rtmidi)
  target_compile_definitions(zorella_program PRIVATE ZORELLA_HAVE_RTMIDI=1)
endif()

add_executable(zorella ${CMAKE_CURRENT_LIST_DIR}/main.cc)
target_link_libraries(zorella PRIVATE zorella_program)
set_target_properties(zorella PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

# What a desktop needs to offer the program: its entry, icon and metadata.
set(ZORELLA_RESOURCES ${PROJECT_SOURCE_DIR}/resources)
install(TARGETS zorella RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${ZORELLA_RESOURCES}/org.example.zorella.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ZORELLA_RESOURCES}/org.example.zorella.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${ZORELLA_RESOURCES}/org.example.zorella.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
