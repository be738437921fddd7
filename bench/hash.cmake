# Shared tables: the cost of one locked insert or lookup, and of making a fresh block.
if(benchmark_FOUND)
  add_executable(bench_hash_tables ${CMAKE_CURRENT_LIST_DIR}/hash_tables.cpp)
  target_link_libraries(bench_hash_tables PRIVATE trove_static benchmark::benchmark)
  set_target_properties(bench_hash_tables PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
endif()
