#!/usr/bin/env bash
# Whole-process CPU time (perf's task clock: user + sys, the least of several runs, as
# other work on the machine only adds to it), page faults (the fewest of those runs: a
# fault costs many microseconds on a virtual machine, so at start-up they outweigh the
# instructions) and peak memory (through /usr/bin/time) of the program's report, alone
# and on each DWG sample: how much of a small drawing's report the start-up takes.
# Programs named together (a build before and after a change) run in turns, so that
# they meet the same load. Needs perf (linux-perf).
# Usage: bench/report-time.sh [-r RUNS] PROGRAM...   (PROGRAM: build/release/quovel)
set -euo pipefail
runs=15
if [ "${1:-}" = "-r" ]; then
  runs=$2
  shift 2
fi
[ $# -gt 0 ] || { echo "usage: $0 [-r RUNS] PROGRAM..." >&2; exit 2; }
programs=("$@")
samples="$(cd "$(dirname "$0")/../../shared/samples" && pwd)"
figures=$(mktemp -d)
trap 'rm -rf "$figures"' EXIT

# The floor of a program of this kind here: one line written through iostream by a
# program that links its C++ library as the report program does. It runs in turns with
# the programs on the start-up row.
floor="$figures/floor"
printf '#include <iostream>\nint main() { std::cout << "floor\\n"; }\n' |
  c++ -O2 -static-libstdc++ -static-libgcc -x c++ - -o "$floor"

# One "least ms  fewest faults  peak KiB" column per program measured (the programs
# named, or the ones given in the array "measured") for the report on the arguments given.
measure() {
  local -a run=("${measured[@]:-${programs[@]}}")
  local count=${#run[@]} i p
  for ((i = 0; i < runs; ++i)); do
    for ((p = 0; p < count; ++p)); do
      perf stat -x, -e task-clock,page-faults -o "$figures/stat" "${run[p]}" --report "$@" >/dev/null 2>&1 || true
      awk -F, '/task-clock/ {print $1}' "$figures/stat" >>"$figures/$p"
      awk -F, '/page-faults/ {print $1}' "$figures/stat" >>"$figures/$p.faults"
    done
  done
  for ((p = 0; p < count; ++p)); do
    /usr/bin/time -o "$figures/stat" -f '%M' "${run[p]}" --report "$@" >/dev/null 2>&1 || true
    printf ' %8.1f ms %6d pf %7d KiB' "$(sort -n "$figures/$p" | head -n1)" \
      "$(sort -n "$figures/$p.faults" | head -n1)" "$(tail -n1 "$figures/stat")"
    rm -f "$figures/$p" "$figures/$p.faults"
  done
}

for ((p = 0; p < ${#programs[@]}; ++p)); do
  echo "program $((p + 1)): ${programs[p]}"
done
printf '%-26s %s\n' "drawing (KiB)" "$(for p in "${programs[@]}"; do printf ' %8s    %6s    %7s    ' "CPU" "faults" "peak"; done)"
measured=("${programs[@]}" "$floor")
startup=$(measure)
columns=$((34 * ${#programs[@]}))
printf '%-26s%s\n' "none: start-up alone" "${startup:0:columns}"
printf '%-26s%s\n' "floor: one-line C++ program" "${startup:columns}"
measured=()
find "$samples" -name '*.dwg' -printf '%s %P\n' | sort -n | while read -r size name; do
  printf '%-26s%s\n' "$name ($((size / 1024)))" "$(measure "$samples/$name")"
done
