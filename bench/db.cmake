# The yardstick of bench/db_scale.sh's first process: a plain loader of an ls-R into a hash
# table, built as the programs are.
add_executable(bench_ls_r_loader ${CMAKE_CURRENT_LIST_DIR}/ls_r_loader.cpp)
set_target_properties(bench_ls_r_loader PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
trove_runtime_link(bench_ls_r_loader)
