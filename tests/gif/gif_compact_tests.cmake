add_executable(gif_compact_test ${CMAKE_CURRENT_LIST_DIR}/compact_encoder_test.cc)
target_include_directories(gif_compact_test PRIVATE ${PROJECT_SOURCE_DIR}/tests)
# The frames to encode come from the generation subsystem, as in gif_test.
target_link_libraries(gif_compact_test PRIVATE zorella_gif zorella_generation zorella_test_support
  GTest::gtest_main)
target_compile_options(gif_compact_test PRIVATE -ffp-contract=off)
set_target_properties(gif_compact_test PROPERTIES AUTOMOC OFF)
gtest_discover_tests(gif_compact_test NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60)
