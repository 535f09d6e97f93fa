# The start button's run against zorella-gen on the largest job (in a Qt
# event loop, so only with the window built).
if(TARGET zorella_generation_run AND TARGET zorella-gen AND TARGET Qt6::Widgets)
  add_executable(window_run_bench ${CMAKE_CURRENT_LIST_DIR}/window_run_bench.cc)
  target_link_libraries(window_run_bench PRIVATE zorella_generation_run zorella_test_support
                                                 Qt6::Widgets benchmark::benchmark)
  target_compile_definitions(window_run_bench PRIVATE
                             ZORELLA_GEN_PATH="$<TARGET_FILE:zorella-gen>")
  add_dependencies(window_run_bench zorella-gen)
  if(TARGET zorella_program AND TARGET zorella_window_rig)
    target_link_libraries(window_run_bench PRIVATE zorella_program zorella_window_rig)
    target_compile_definitions(window_run_bench PRIVATE ZORELLA_BENCH_WINDOW=1)
  endif()
  set_target_properties(window_run_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                    ${CMAKE_CURRENT_BINARY_DIR})
endif()
