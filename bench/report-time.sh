#!/usr/bin/env bash
# Whole-process CPU time (perf's task clock: user + sys; the least and the median of
# several runs, as other work on the machine only adds to it) and peak memory (through
# /usr/bin/time) of the program's report, alone and on each DWG sample: how much of a
# small drawing's report the start-up takes. Needs perf (Debian's linux-perf).
# Usage: bench/report-time.sh PROGRAM [RUNS]   (PROGRAM: build/release/quovel)
set -euo pipefail
program=${1:?usage: $0 PROGRAM [RUNS]}
runs=${2:-15}
samples="$(cd "$(dirname "$0")/../../shared/samples" && pwd)"
figures=$(mktemp)
trap 'rm -f "$figures"' EXIT

# "least ms  median ms  peak KiB" of the report on the arguments given.
measure() {
  local times
  times=$(for ((i = 0; i < runs; ++i)); do
    perf stat -x, -e task-clock -o "$figures" "$program" --report "$@" >/dev/null 2>&1 || true
    awk -F, '/task-clock/ {print $1}' "$figures"
  done | sort -n | awk '{ms[NR] = $1} END {printf "%8.1f %8.1f", ms[1], ms[int((NR + 1) / 2)]}')
  /usr/bin/time -o "$figures" -f '%M' "$program" --report "$@" >/dev/null 2>&1 || true
  printf '%s ms %8d KiB' "$times" "$(tail -n1 "$figures")"
}

printf '%-30s %8s %8s %14s\n' "drawing" "least" "median" "peak"
printf '%-30s %s\n' "(none: start-up alone)" "$(measure)"
find "$samples" -name '*.dwg' -printf '%s %P\n' | sort -n | while read -r size name; do
  printf '%-30s %s %7d KiB file\n' "$name" "$(measure "$samples/$name")" $((size / 1024))
done
