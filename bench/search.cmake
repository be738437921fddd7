# The whole-process driver of bench/search_subdirs.sh: expands one path element.
add_executable(bench_search_subdirs ${CMAKE_CURRENT_LIST_DIR}/search_subdirs.cpp)
target_link_libraries(bench_search_subdirs PRIVATE trove_static)
set_target_properties(bench_search_subdirs PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
trove_runtime_link(bench_search_subdirs)
