# The figures of the speed targets in one table: parse, release and both
# writers, cold and warm, against the allocation floor and the peers.
kestxml_add_bench(targets_bench ${CMAKE_CURRENT_LIST_DIR}/targets_bench.cpp PEERS)
