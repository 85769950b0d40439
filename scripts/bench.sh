#!/usr/bin/env bash
# Builds the release tree with the benchmarks and runs each of them; the
# comparisons with the peer libraries are built when those are installed:
#   apt-get install libxml2-dev libpugixml-dev libtinyxml2-dev
# xmlstarlet, the peer of edit_bench's whole commands, is installed here.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh cmake g++ make pkg-config xmlstarlet
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTXML_BENCH=ON >/dev/null
cmake --build build/release -j"$(nproc)" >/dev/null
found=0
for program in build/release/bench/*; do
  if [ -f "$program" ] && [ -x "$program" ]; then
    found=1
    echo "== $(basename "$program")"
    "$program"
  fi
done
[ "$found" = 1 ] || echo "no benchmarks were built"
