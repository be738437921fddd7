# Downloads: `bench_url` times a 256 MiB loopback download through every method of
# `trove get` against curl from the same servers (bench/url_fetch.sh).
add_custom_target(bench_url
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/url_fetch.sh ${PROJECT_BINARY_DIR}
  DEPENDS trove_tool
  USES_TERMINAL
  COMMENT "Timing downloads over loopback against curl")
