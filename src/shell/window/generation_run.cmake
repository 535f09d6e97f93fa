# The start button's generation run: plain C++ over a small view of the
# window, so that it is tested without Qt.
add_library(zorella_generation_run STATIC ${CMAKE_CURRENT_LIST_DIR}/generation_run.cc)
target_include_directories(zorella_generation_run PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(zorella_generation_run PUBLIC zorella_generation zorella_file_sink zorella_naming)
set_target_properties(zorella_generation_run PROPERTIES AUTOMOC OFF)
