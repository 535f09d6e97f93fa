add_library(zorella_gif STATIC
  ${CMAKE_CURRENT_LIST_DIR}/comment.cc
  ${CMAKE_CURRENT_LIST_DIR}/lzw_encoder.cc
  ${CMAKE_CURRENT_LIST_DIR}/stream_writer.cc
)
zorella_public_headers(zorella_gif gif)
target_link_libraries(zorella_gif PUBLIC zorella_shared)
set_target_properties(zorella_gif PROPERTIES AUTOMOC OFF)
