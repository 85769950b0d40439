#!/usr/bin/env bash
# Builds the libFuzzer harnesses (clang-14, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every one of them for SECONDS
# (default 600) each, as many at once as there are cores.
#
#   scripts/fuzz.sh [SECONDS]
#
# Each harness starts from its seed corpus in fuzz/corpus/<harness>/ (and its
# dictionary fuzz/<harness>.dict, else fuzz/xml.dict) and
# grows its own working corpus in build/fuzz/corpus/<harness>/, kept between
# runs. Findings (crash-*, leak-*, timeout-*, oom-* inputs) land in
# build/fuzz/findings/<harness>/; the exit status is non-zero when any harness
# found something. Reproduce one with build/fuzz/fuzz/fuzz_<harness> <file>.
#
# Environment: KESTXML_FUZZ_SEED fixes the seeds (harness i gets SEED + i);
# KESTXML_FUZZ_CORPUS puts the working corpora elsewhere (the test command
# uses a fresh scratch copy); KESTXML_FUZZ_JOBS limits how many run at once.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
build=build/fuzz
work=${KESTXML_FUZZ_CORPUS:-$build/corpus}
jobs=${KESTXML_FUZZ_JOBS:-$(nproc)}

scripts/deps.sh cmake make clang-14 libclang-rt-14-dev libxml2-dev pkg-config
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTXML_FUZZ=ON -DKESTXML_SANITIZE=address,undefined -DKESTXML_TESTS=OFF \
  -DKESTXML_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target fuzzers

mapfile -t harnesses < <(find "$build/fuzz" -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x \
  -printf '%f\n' | sed 's/^fuzz_//' | sort)

run_one() {  # harness index
  local name=$1 index=$2
  local corpus=$work/$name findings=$build/findings/$name log=$build/logs/$name.log
  mkdir -p "$corpus" "$findings" "$build/logs"
  [ -d "fuzz/corpus/$name" ] && cp -n fuzz/corpus/"$name"/* "$corpus"/ 2>/dev/null || true
  local dict=fuzz/xml.dict
  [ -f "fuzz/$name.dict" ] && dict=fuzz/$name.dict
  local seed=()
  [ -n "${KESTXML_FUZZ_SEED:-}" ] && seed=(-seed=$((KESTXML_FUZZ_SEED + index)))
  if ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
     UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
     "$build/fuzz/fuzz_$name" "${seed[@]}" -max_total_time="$seconds" -timeout=10 \
       -rss_limit_mb=2048 -dict="$dict" -print_final_stats=1 \
       -artifact_prefix="$findings/" "$corpus" >"$log" 2>&1; then
    printf 'fuzz %-12s ok      %s runs\n' "$name" \
      "$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
  else
    printf 'fuzz %-12s FAILED  see %s and %s\n' "$name" "$log" "$findings"
    grep -m4 -E 'ERROR|SUMMARY|check failed|runtime error|terminate called|what\(\)' "$log" |
      sed 's/^/    /'
    # The input itself, so that a finding on another machine can be replayed here.
    local finding
    for finding in "$findings"/*; do
      [ -f "$finding" ] || continue
      printf '    %s (%s bytes), hex: %s\n' "${finding##*/}" "$(stat -c %s "$finding")" \
        "$(head -c 2048 "$finding" | od -An -v -tx1 | tr -d ' \n')"
    done
    return 1
  fi
}
export -f run_one
export build work seconds

echo "fuzz: ${#harnesses[@]} harnesses, ${seconds}s each, $jobs at a time"
status=0
for i in "${!harnesses[@]}"; do echo "${harnesses[$i]} $i"; done |
  xargs -P "$jobs" -L 1 bash -c 'run_one "$0" "$1"' >"$build/summary.txt" || status=1
sort "$build/summary.txt"
failed=$(grep -c FAILED "$build/summary.txt" || true)
echo "fuzz: $((${#harnesses[@]} - failed)) passed, $failed failed"
exit $status
