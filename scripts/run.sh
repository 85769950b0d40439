#!/usr/bin/env bash
# Builds the library and shows it at work on a bundled sample.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh cmake g++ make pkg-config
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTXML_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)" >/dev/null
if [ -x build/release/tools/kestxml ]; then
  exec build/release/tools/kestxml format samples/config.xml
fi
echo "built: build/release/libKestXMLDrv.so"
