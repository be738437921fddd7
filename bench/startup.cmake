# The start-up benchmark's helper: a process that holds the shared block while bench/startup.sh
# times whole trove processes against /bin/true.
add_executable(trove_hold_block ${CMAKE_CURRENT_LIST_DIR}/hold_block.cpp)
set_target_properties(trove_hold_block PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
target_link_libraries(trove_hold_block PRIVATE libtrove)
trove_runtime_link(trove_hold_block)
