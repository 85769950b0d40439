# Conversion throughput between each pair of string forms, 1 MB and 16 MB.
kestxml_add_bench(convert_bench ${CMAKE_CURRENT_LIST_DIR}/convert_bench.cpp)
