# The safe file sink: pictures appear whole under their name or not at all.
add_library(zorella_file_sink STATIC ${CMAKE_CURRENT_LIST_DIR}/file_sink.cc)
target_include_directories(zorella_file_sink PUBLIC ${PROJECT_SOURCE_DIR}/src)
