#!/usr/bin/env bash
# Compares the report (output and exit status) of two builds of the report program on every
# drawing of the samples, byte for byte: a speed change must leave every report as it was.
# Usage: bench/report-same.sh BEFORE AFTER   (e.g. a copy of build/release/quovel, then it)
set -uo pipefail
[ $# -eq 2 ] || { echo "usage: $0 BEFORE AFTER" >&2; exit 2; }
samples="$(cd "$(dirname "$0")/../../shared/samples" && pwd)" || exit 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
checked=0
differing=0
while IFS= read -r -d '' drawing; do
  "$1" --report "$drawing" >"$work/before" 2>&1
  echo "status $?" >>"$work/before"
  "$2" --report "$drawing" >"$work/after" 2>&1
  echo "status $?" >>"$work/after"
  checked=$((checked + 1))
  if ! cmp -s "$work/before" "$work/after"; then
    differing=$((differing + 1))
    echo "differs: ${drawing#"$samples"/}"
    diff "$work/before" "$work/after" | head -n 10
  fi
done < <(find "$samples" -type f \( -iname '*.dwg' -o -iname '*.dxf' -o -iname '*.dxfb' -o -iname '*.dwf' \) -print0 | sort -z)
echo "$checked drawings, $differing reports differ"
[ "$differing" -eq 0 ]
