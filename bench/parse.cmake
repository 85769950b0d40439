# XMLParseDocv2 (tags 1, 2 and 4) against libxml2, pugixml and tinyxml2 on
# generated corpora, cold and warm, with the allocation floor of our tree.
kestxml_add_bench(parse_bench ${CMAKE_CURRENT_LIST_DIR}/parse_bench.cpp PEERS)
# Parse and release of one tree again and again in one process.
kestxml_add_bench(parse_cycles ${CMAKE_CURRENT_LIST_DIR}/parse_cycles.cpp)
