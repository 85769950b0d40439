#!/usr/bin/env bash
# Formats every C and C++ file of the project with .clang-format, or with
# --check lists the files that are not formatted and fails.
#
#   scripts/format.sh [--check]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh clang-format-14
mapfile -t files < <(git ls-files '*.c' '*.h' '*.cpp' '*.hpp')
if [ "${1:-}" = "--check" ]; then
  # --Werror makes every file that would change a failure, named on stderr.
  log=$(mktemp)
  trap 'rm -f "$log"' EXIT
  if ! printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 16 clang-format-14 --dry-run --Werror \
      2>"$log"; then
    echo "not formatted (run scripts/format.sh):" >&2
    grep -oE '^[^ :]+:[0-9]+:[0-9]+: error' "$log" | cut -d: -f1 | sort -u | sed 's/^/  /' >&2
    exit 1
  fi
  echo "format: ${#files[@]} files formatted"
else
  printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 16 clang-format-14 -i
fi
