add_library(zorella_gif STATIC
  ${CMAKE_CURRENT_LIST_DIR}/comment.cc
  ${CMAKE_CURRENT_LIST_DIR}/lzw_encoder.cc
  ${CMAKE_CURRENT_LIST_DIR}/stream_writer.cc
)
target_include_directories(zorella_gif PUBLIC ${PROJECT_SOURCE_DIR}/src)
set_target_properties(zorella_gif PROPERTIES AUTOMOC OFF)
