# The compact encoder is plain C++ of its own; the compact picture stream
# reuses the stream writer and the synthesis.
add_library(zorella_gif_compact STATIC ${CMAKE_CURRENT_LIST_DIR}/compact_encoder.cc)
target_include_directories(zorella_gif_compact PUBLIC ${PROJECT_SOURCE_DIR}/src)
set_target_properties(zorella_gif_compact PROPERTIES AUTOMOC OFF)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/compact_encoder.cc PROPERTIES COMPILE_OPTIONS -O3)

target_sources(zorella_gif PRIVATE ${CMAKE_CURRENT_LIST_DIR}/compact_picture.cc)
target_link_libraries(zorella_gif PUBLIC zorella_gif_compact)
