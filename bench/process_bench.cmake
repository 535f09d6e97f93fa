# zorella-gen's whole process on the largest job against giflib.
if(TARGET zorella-gen)
  add_executable(process_bench ${CMAKE_CURRENT_LIST_DIR}/process_bench.cc)
  target_link_libraries(process_bench PRIVATE zorella_generation GIF::GIF benchmark::benchmark)
  target_compile_definitions(process_bench PRIVATE
                             ZORELLA_GEN_PATH="$<TARGET_FILE:zorella-gen>"
                             ZORELLA_BENCH_OUTPUT="${PROJECT_BINARY_DIR}/bench/out")
  add_dependencies(process_bench zorella-gen)
  set_target_properties(process_bench PROPERTIES AUTOMOC OFF
    RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
endif()
