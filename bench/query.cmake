# get of XPath expressions against xmlstarlet sel (when it is installed), as
# whole commands, and the engine's cost as the document grows tenfold.
kestxml_add_bench(query_bench ${CMAKE_CURRENT_LIST_DIR}/query_bench.cpp)
target_include_directories(query_bench PRIVATE ${PROJECT_SOURCE_DIR}/tools)
target_link_libraries(query_bench PRIVATE kestxml_xpath)
target_compile_definitions(query_bench PRIVATE KESTXML_TOOL="$<TARGET_FILE:kestxml>")
add_dependencies(query_bench kestxml)
