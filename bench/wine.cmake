# Timings that run under Wine too (bench/wine.sh): lookups in a held table.
add_executable(trove_lookup_timing ${CMAKE_CURRENT_LIST_DIR}/lookup_timing.cpp)
target_link_libraries(trove_lookup_timing PRIVATE trove_static)
trove_runtime_link(trove_lookup_timing)
set_target_properties(trove_lookup_timing PROPERTIES OUTPUT_NAME lookup-timing
                                                     RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
