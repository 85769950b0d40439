#!/usr/bin/env bash
# Builds and runs every test: the release build, then the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh cmake g++ make binutils libgtest-dev libbenchmark-dev pkg-config
jobs=$(nproc)

# scripts/run.sh shares this build folder with the tests turned off.
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTXML_TESTS=ON >/dev/null
cmake --build build/release -j"$jobs"
ctest --test-dir build/release --output-on-failure -j"$jobs"

cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DKESTXML_SANITIZE=address,undefined \
  -DKESTXML_BENCH=OFF >/dev/null
cmake --build build/asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/asan --output-on-failure -j"$jobs"
