# The start-up benchmark's helper, bin/trove-block-holder: a process that holds the shared block
# while bench/startup.sh times whole trove processes against /bin/true. The tests build the same
# program; it is made here when they are not built.
if(NOT TARGET trove_block_holder)
  add_executable(trove_block_holder ${PROJECT_SOURCE_DIR}/tests/support/block_holder.cpp)
  target_link_libraries(trove_block_holder PRIVATE libtrove)
  set_target_properties(trove_block_holder PROPERTIES OUTPUT_NAME trove-block-holder
                                                      RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
endif()
