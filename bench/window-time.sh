#!/usr/bin/env bash
# The window program's open as the user sees it: launched under a virtual X server on the
# generated drawings of 10,000, 100,000 and 1,000,000 entities, the seconds from its
# launch to the first frame of the drawing painted and to its commands enabled, as it
# prints them under QV_OPEN_TIMING=1. Wall times grow with other work on the machine:
# the least of several runs is given. Programs named together (a build before and after
# a change) run in turns, so that they meet the same load. Needs Xvfb (package xvfb).
# Usage: bench/window-time.sh [-r RUNS] [-n ENTITIES...] PROGRAM...
#   (PROGRAM: build/release/quovel-viewer; the drawings are written by qvbench_writedxf
#    of the first program's build)
set -euo pipefail
runs=3
sizes=(10000 100000 1000000)
while [ $# -gt 0 ]; do
  case "$1" in
  -r) runs=$2; shift 2 ;;
  -n) IFS=, read -r -a sizes <<<"$2"; shift 2 ;;
  *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: $0 [-r RUNS] [-n N,N...] PROGRAM..." >&2; exit 2; }
programs=("$@")
work=$(mktemp -d)
display=":$((100 + $$ % 800))"
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
sleep 1

writer="$(dirname "${programs[0]}")/bench/qvbench_writedxf"
[ -x "$writer" ] || { echo "$0: $writer missing (build the target qvbench_writedxf)" >&2; exit 2; }

# Runs the program once on the drawing; prints "first-frame commands" seconds, or
# "- -" when it printed no timing within the time allowed.
launch() {
  local program=$1 drawing=$2 log="$work/log" pid waited=0
  mkdir -p "$work/home"
  HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" DISPLAY="$display" QV_OPEN_TIMING=1 \
    "$program" "$drawing" >/dev/null 2>"$log" &
  pid=$!
  while [ $waited -lt 1200 ] && kill -0 "$pid" 2>/dev/null; do
    if grep -q "commands enabled" "$log" && grep -q "first frame painted" "$log"; then
      break
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  local frame commands
  frame=$(awk '/first frame painted/ {print $5}' "$log")
  commands=$(awk '/commands enabled/ {print $4}' "$log")
  echo "${frame:--} ${commands:--}"
  rm -rf "$work/home"
}

for ((p = 0; p < ${#programs[@]}; ++p)); do
  echo "program $((p + 1)): ${programs[p]}"
done
printf '%-12s' "entities"
for p in "${programs[@]}"; do printf ' %12s %12s' "frame s" "commands s"; done
echo
for size in "${sizes[@]}"; do
  drawing="$work/generated_$size.dxf"
  "$writer" "$drawing" "$size"
  for ((i = 0; i < runs; ++i)); do
    for ((p = 0; p < ${#programs[@]}; ++p)); do
      launch "${programs[p]}" "$drawing" >>"$work/$p"
    done
  done
  printf '%-12s' "$size"
  for ((p = 0; p < ${#programs[@]}; ++p)); do
    printf ' %12s %12s' "$(awk '$1 != "-" {print $1}' "$work/$p" | sort -n | head -n1)" \
      "$(awk '$2 != "-" {print $2}' "$work/$p" | sort -n | head -n1)"
    rm -f "$work/$p"
  done
  echo
  rm -f "$drawing"
done
