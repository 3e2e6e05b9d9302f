#!/usr/bin/env bash
# The window program's open and pan as the user sees them: launched under a virtual X
# server on the generated drawings of 10,000, 100,000 and 1,000,000 entities, the seconds
# from its launch to the first frame of the drawing painted and to its commands enabled,
# then, once they are, the seconds (wall and CPU) of a pan's redraw from its input to its
# frame on the screen, as it prints them under QV_OPEN_TIMING=1, and its peak resident
# memory (VmHWM) after the pans. A pan is a middle-button drag by a tenth of the window's
# width, to and fro. Wall times grow with other work on the machine: the least of several
# runs and pans is given. Programs named together (a build before and after a change) run
# in turns, so that they meet the same load. Needs Xvfb and xdotool (packages xvfb,
# xdotool). -k mixed times the drawings that mix lines, arcs, circles, polylines with
# bulges, texts and block references on 20 layers (qvbench_writedxf -k).
# Usage: bench/window-time.sh [-r RUNS] [-p PANS] [-n ENTITIES...] [-k plain|mixed] PROGRAM...
#   (PROGRAM: build/release/quovel-viewer; the drawings are written by qvbench_writedxf
#    of the first program's build)
set -euo pipefail
runs=3
pans=3
sizes=(10000 100000 1000000)
kind=plain
while [ $# -gt 0 ]; do
  case "$1" in
  -r) runs=$2; shift 2 ;;
  -p) pans=$2; shift 2 ;;
  -n) IFS=, read -r -a sizes <<<"$2"; shift 2 ;;
  -k) kind=$2; shift 2 ;;
  *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: $0 [-r RUNS] [-p PANS] [-n N,N...] [-k plain|mixed] PROGRAM..." >&2; exit 2; }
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

# Waits up to a tenth of TENTHS seconds while the process PID lives for COUNT lines
# matching PATTERN in the log; fails when they did not come.
await() {
  local pid=$1 pattern=$2 count=$3 tenths=$4 waited=0
  while [ "$(grep -c "$pattern" "$work/log")" -lt "$count" ]; do
    [ $waited -lt "$tenths" ] && kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
    waited=$((waited + 1))
  done
}

# Drags with the middle button from the centre of the process's largest window by DX
# pixels and waits for the pan's frame.
pan() {
  local pid=$1 dx=$2 done=$3 window x=0 y=0 width=0 height=0 area=0
  for window in $(DISPLAY="$display" xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    eval "$(DISPLAY="$display" xdotool getwindowgeometry --shell "$window" |
      sed -n 's/^\(X\|Y\|WIDTH\|HEIGHT\)=\([0-9]*\)$/local \1=\2/p')"
    if [ $((WIDTH * HEIGHT)) -gt $area ]; then
      area=$((WIDTH * HEIGHT)) x=$((X + WIDTH / 2)) y=$((Y + HEIGHT / 2)) width=$WIDTH
    fi
  done
  [ $area -gt 0 ] || return 1
  DISPLAY="$display" xdotool mousemove "$x" "$y" mousedown 2 sleep 0.05 \
    mousemove $((x + dx * width / 10)) "$y" sleep 0.05 mouseup 2
  await "$pid" "pan redrawn" "$done" 600
}

# Runs the program once on the drawing; prints "first-frame commands pan pan-CPU peak-MB",
# the pan the least of those made, "-" for each figure it printed no timing for within
# the time allowed.
launch() {
  local program=$1 drawing=$2 pid i peak=""
  mkdir -p "$work/home"
  : >"$work/log"
  HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" DISPLAY="$display" QV_OPEN_TIMING=1 \
    "$program" "$drawing" >/dev/null 2>"$work/log" &
  pid=$!
  if await "$pid" "commands enabled" 1 1200 && await "$pid" "first frame painted" 1 1200; then
    for ((i = 1; i <= pans; ++i)); do
      pan "$pid" $((i % 2 ? -1 : 1)) "$i" || break
    done
    peak=$(awk '/^VmHWM:/ {printf "%.0f", $2 / 1024}' "/proc/$pid/status" 2>/dev/null || true)
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  local frame commands pan
  frame=$(awk '/first frame painted/ {print $5}' "$work/log")
  commands=$(awk '/commands enabled/ {print $4}' "$work/log")
  pan=$(awk '/pan redrawn/ {print $4, $9}' "$work/log" | sort -n | head -n1)
  echo "${frame:--} ${commands:--} ${pan:--  -} ${peak:--}"
  rm -rf "$work/home"
}

# The least of column COLUMN of the file, skipping "-".
least() {
  awk -v c="$2" '$c != "-" {print $c}' "$1" | sort -n | head -n1
}

for ((p = 0; p < ${#programs[@]}; ++p)); do
  echo "program $((p + 1)): ${programs[p]}"
done
echo "drawings of the $kind kind"
echo "seconds from launch to the first frame and to the commands; of a pan's redraw, wall and CPU;"
echo "peak resident MB"
printf '%-9s' "entities"
for p in "${programs[@]}"; do printf ' |%7s %8s %6s %7s %6s' frame commands pan "pan cpu" "peak"; done
echo
for size in "${sizes[@]}"; do
  drawing="$work/generated_${kind}_$size.dxf"
  "$writer" -k "$kind" "$drawing" "$size"
  for ((i = 0; i < runs; ++i)); do
    for ((p = 0; p < ${#programs[@]}; ++p)); do
      launch "${programs[p]}" "$drawing" >>"$work/$p"
    done
  done
  printf '%-9s' "$size"
  for ((p = 0; p < ${#programs[@]}; ++p)); do
    printf ' |%7s %8s %6s %7s %6s' "$(least "$work/$p" 1)" "$(least "$work/$p" 2)" "$(least "$work/$p" 3)" \
      "$(least "$work/$p" 4)" "$(least "$work/$p" 5)"
    rm -f "$work/$p"
  done
  echo
  rm -f "$drawing"
done
