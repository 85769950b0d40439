# Writing parsed trees back out, against the peers' writers on the same
# documents: MB/s of output, time ratios, and t(40 MB)/t(10 MB).
kestxml_add_bench(write_bench ${CMAKE_CURRENT_LIST_DIR}/write_bench.cpp PEERS)
