# The compact image-data encoder: part of the GIF writer, plain C++ like the
# rest of it. Its parse and its trials are the hot loops.
target_sources(zorella_gif PRIVATE ${CMAKE_CURRENT_LIST_DIR}/compact_encoder.cc)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/compact_encoder.cc PROPERTIES
  COMPILE_OPTIONS -O3)
