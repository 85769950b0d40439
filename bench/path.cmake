# The tool's path matching over wide and deep trees: one walk, linear cost.
kestxml_add_bench(path_bench ${CMAKE_CURRENT_LIST_DIR}/path_bench.cpp
  ${PROJECT_SOURCE_DIR}/tools/nodes/path.cpp ${PROJECT_SOURCE_DIR}/tools/host/library_strings.cpp
  ${PROJECT_SOURCE_DIR}/tools/output/wide_bytes.cpp)
target_include_directories(path_bench PRIVATE ${PROJECT_SOURCE_DIR}/tools)
