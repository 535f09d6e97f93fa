# The compact stream against giflib, gifsicle and Pillow on the largest job.
add_executable(compact_bench ${CMAKE_CURRENT_LIST_DIR}/compact_bench.cc)
target_link_libraries(compact_bench PRIVATE zorella_generation GIF::GIF benchmark::benchmark)
set_target_properties(compact_bench PROPERTIES AUTOMOC OFF
  RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
