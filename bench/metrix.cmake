# The converter's output side on a full font of 256 codes: code assignment, small capitals,
# the TFM and VPL writers. The whole-process scaling check is bench/metrix_scale.sh.
if(benchmark_FOUND AND TARGET metrix_core)
  add_executable(metrix_writers_bench ${CMAKE_CURRENT_LIST_DIR}/metrix_writers.cpp)
  target_link_libraries(metrix_writers_bench PRIVATE metrix_core trove_static benchmark::benchmark)
  set_target_properties(metrix_writers_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
endif()
