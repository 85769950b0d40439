# The version-1 side: ParseDoc and the legacy parser, the tree conversions,
# the version-1 writer, the legacy writer and release, each on a flat and a
# deep tree at two sizes so that the per-node cost shows whether it stays
# flat.
kestxml_add_bench(bench_version1 ${CMAKE_CURRENT_LIST_DIR}/version1_bench.cpp)
