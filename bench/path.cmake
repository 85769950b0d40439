# The tool's path matching over wide and deep trees: one walk, linear cost.
kestxml_add_bench(path_bench ${CMAKE_CURRENT_LIST_DIR}/path_bench.cpp)
target_link_libraries(path_bench PRIVATE kestxml_core)
