add_executable(core_bench ${CMAKE_CURRENT_LIST_DIR}/core_bench.cc)
target_link_libraries(core_bench PRIVATE zorella_generation GIF::GIF benchmark::benchmark)
set_target_properties(core_bench PROPERTIES AUTOMOC OFF
  RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
