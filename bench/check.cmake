# The well-formedness checker alone over a file (bench/check_bench.sh runs it
# on a 2 GB document beside the whole commands).
add_executable(check_alone check_alone.cpp)
target_link_libraries(check_alone PRIVATE kestxml_check)
