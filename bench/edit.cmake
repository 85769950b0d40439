# Whole kestxml edit commands against xmlstarlet's (when it is installed):
# time and peak memory of one set, and ten actions of edit against one.
kestxml_add_bench(edit_bench ${CMAKE_CURRENT_LIST_DIR}/edit_bench.cpp)
target_compile_definitions(edit_bench PRIVATE KESTXML_TOOL="$<TARGET_FILE:kestxml>")
add_dependencies(edit_bench kestxml)
