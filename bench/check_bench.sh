#!/usr/bin/env bash
# check beside xmllint --noout, whole commands on a warm file cache, in one
# run: a 20 MB generated document and the MIME database; then the checker
# alone on a 2 GB document, generated as a stream into a temporary folder
# (KESTXML_BENCH_GB sets its size in GB; 0 leaves it out).
#
#   bench/check_bench.sh [BUILD]      (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
tool=$build/tools/kestxml
alone=$build/bench/check_alone
for program in "$tool" "$alone"; do
  [ -x "$program" ] || { echo "build $program first (cmake --build $build)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A configuration-like document of about MB megabytes, written in blocks.
generate() {  # MB FILE
  python3 - "$1" "$2" <<'PY'
import sys
size, path = int(sys.argv[1]) << 20, sys.argv[2]
item = ('  <Device id="dev{0}" class="storage" enabled="true">\n'
        '    <!-- slot {0} -->\n'
        '    <Name>Disk &amp; controller {0}</Name>\n'
        '    <Setting key="timeout" value="{0}"/><Setting key="mode" value="fast"/>\n'
        '    <Notes><![CDATA[raw <text> {0}]]> caf\u00e9 \u20ac</Notes>\n'
        '  </Device>\n')
block = ''.join(item.format(i) for i in range(4000)).encode()
with open(path, 'wb') as out:
    out.write(b'<?xml version="1.0" encoding="UTF-8"?>\n<Devices>\n')
    written = 0
    while written + len(block) < size:
        out.write(block)
        written += len(block)
    out.write(b'</Devices>\n')
PY
}

# The best of five runs, in milliseconds.
best() {
  local fastest=
  for _ in 1 2 3 4 5; do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    local ms=$(((end - start) / 1000000))
    if [ -z "$fastest" ] || [ "$ms" -lt "$fastest" ]; then fastest=$ms; fi
  done
  echo "$fastest"
}

compare() {  # LABEL FILE
  cat "$2" >/dev/null  # warm the file cache
  local ours theirs
  ours=$(best "$tool" check "$2")
  theirs=$(best xmllint --noout --nonet "$2")
  awk -v l="$1" -v o="$ours" -v t="$theirs" 'BEGIN {
    printf "%-40s check %6d ms   xmllint --noout %6d ms   %.2fx\n", l, o, t, (o > 0 ? t / o : 0) }'
}

generate 20 "$work/20mb.xml"
compare "20 MB document" "$work/20mb.xml"
mime=/usr/share/mime/packages/freedesktop.org.xml
if [ -f "$mime" ]; then compare "MIME database ($(($(stat -c %s "$mime") / 1024)) KB)" "$mime"; fi

gb=${KESTXML_BENCH_GB:-2}
if [ "$gb" -gt 0 ]; then
  generate $((gb * 1024)) "$work/big.xml"
  cat "$work/big.xml" >/dev/null
  echo "checker alone on a $gb GB document:"
  "$alone" "$work/big.xml"
fi
