#!/usr/bin/env bash
# Builds the library and its host tool, then shows the tool at work on the
# bundled firmware configuration.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh cmake g++ make pkg-config
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTXML_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)" >/dev/null
exec build/release/tools/kestxml format samples/config.xml
