#!/usr/bin/env bash
# Builds and runs every test: the release build (with the allocation-failure
# test), the same suite under AddressSanitizer and UndefinedBehaviorSanitizer,
# the concurrency test under ThreadSanitizer, and every fuzzer for about a
# minute (KESTXML_FUZZ_SECONDS) with fixed seeds. scripts/fuzz.sh runs the
# fuzzers for longer.
set -euo pipefail
cd "$(dirname "$0")/.."
# libxml2-utils (xmllint) judges the written documents and, with libxml2-dev and the conformance suite
# npm fetches, the well-formedness checker; man-db renders the manual page; shared-mime-info,
# gsettings-desktop-schemas, xml-core, iso-codes and fontconfig-config bring the real documents it
# reads; xmlstarlet judges the edits and the expressions.
scripts/deps.sh cmake g++ make binutils libgtest-dev libbenchmark-dev pkg-config clang-14 \
  libclang-rt-14-dev libxml2-utils libxml2-dev xmlstarlet shared-mime-info gsettings-desktop-schemas \
  xml-core iso-codes fontconfig-config man-db
# npm fetches the conformance suite; it may come from elsewhere than apt.
command -v npm >/dev/null || scripts/deps.sh npm
jobs=${KESTXML_JOBS:-$(nproc)}
# cpack finds the Debian packages' dependencies with dpkg-shlibdeps and file.
scripts/deps.sh dpkg-dev file

# Every C and C++ file as .clang-format lays it out.
scripts/format.sh --check

# scripts/run.sh shares this build folder with the tests turned off.
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTXML_TESTS=ON >/dev/null
cmake --build build/release -j"$jobs"
ctest --test-dir build/release --output-on-failure -j"$jobs"

cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DKESTXML_SANITIZE=address,undefined \
  -DKESTXML_BENCH=OFF >/dev/null
cmake --build build/asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/asan --output-on-failure -j"$jobs"

# Data races: the concurrency test under ThreadSanitizer.
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTXML_SANITIZE=thread \
  -DKESTXML_BENCH=OFF >/dev/null
cmake --build build/tsan -j"$jobs" --target test_concurrency
ctest --test-dir build/tsan --output-on-failure -R '^concurrency$'

# Fuzzing for a bounded time: fixed seeds, from the seed corpus into a
# scratch copy, about a minute per harness, as many at once as there are cores.
rm -rf build/fuzz-scratch
KESTXML_FUZZ_SEED=1 KESTXML_FUZZ_CORPUS=build/fuzz-scratch scripts/fuzz.sh "${KESTXML_FUZZ_SECONDS:-60}"
