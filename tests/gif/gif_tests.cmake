add_executable(gif_test
  ${CMAKE_CURRENT_LIST_DIR}/lzw_encoder_test.cc
  ${CMAKE_CURRENT_LIST_DIR}/stream_writer_test.cc
)
target_include_directories(gif_test PRIVATE ${PROJECT_SOURCE_DIR}/tests)
# The tests make their pixel fields, settings and colour tables with the
# generation subsystem.
target_link_libraries(gif_test PRIVATE zorella_gif zorella_generation zorella_test_support
                                       GTest::gtest_main)
target_compile_options(gif_test PRIVATE -ffp-contract=off)
set_target_properties(gif_test PROPERTIES AUTOMOC OFF)
gtest_discover_tests(gif_test NO_PRETTY_VALUES)
