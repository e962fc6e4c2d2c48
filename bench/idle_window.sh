#!/bin/sh
# The program at rest in its real window, on a virtual X display of its own: the processor time it
# takes while nothing happens, as a share of one core over SECONDS (default 60) of wall time, its
# wake-ups a second (those it logs in VELMORA_WAKE_LOG; "-" for a program that logs none), and
# the reads of its X connections at rest (when strace is there and may trace it). Three sessions, each a process
# of its own, one after the other:
#   document  brick_block.vl open, its block selected (the baseline);
#   scene     the same with a 3D scene window of it behind the document's window;
#   field     the same with Views > Save View… open over the document: a text field whose caret
#             blinks (goal: under 0.5 % of a core).
# Each line also gives the session's share over the document's in the same run, and the first line
# the machine's load (uptime) before the run.
#   sh bench/idle_window.sh [SECONDS]      from the source tree, after the release build
# It needs Xvfb and xdotool; the program and vl_scripttest come from build/release, or the program
# from VELMORA_BENCH_PROGRAM (an earlier build, say).
set -u
seconds=${1:-60}
here=$(cd "$(dirname "$0")/.." && pwd)
velmora=${VELMORA_BENCH_PROGRAM:-$here/build/release/src/velmora}
scripttest=$here/build/release/tests/e2e/vl_scripttest
for tool in "$velmora" "$scripttest"; do
  [ -x "$tool" ] || { echo "$tool is missing: build the release preset first" >&2; exit 1; }
done
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "Xvfb and xdotool are needed" >&2; exit 1; }

# One session on a display of its own: prints "SHARE READS", the share in percent of a core.
session() {
  work=$(mktemp -d) || exit 1
  mkdir -p "$work/config"
  XDG_CONFIG_HOME=$work/config sh "$here/tests/e2e/shell/OnOwnDisplay.sh" "-screen 0 1280x1024x24 -fbdir $work" \
    sh "$0" --session "$1" "$work" "$velmora" "$scripttest" "$seconds"
  rm -rf "$work"
}

if [ "${1:-}" = --session ]; then
  mode=$2 work=$3 velmora=$4 scripttest=$5 seconds=$6
  cd "$work" || exit 1
  cp "$here/tests/e2e/scenes/brick_block.vl" . || exit 1
  VELMORA_WAKE_LOG=$work/wakes.log "$velmora" --size 1024x768 brick_block.vl >velmora.log 2>&1 &
  pid=$!
  step=0
  . "$here/tests/e2e/shell/WindowSession.sh"
  area="0 0 1024 768"
  timeout 120 xdotool search --sync --name '^Velmora$' >/dev/null || fail "no window came"
  settle
  key ctrl+a                             # Edit: Select All
  if [ "$mode" != document ]; then
    menu 517 47                          # Windows: New 3D Scene Window
    settle
  fi
  if [ "$mode" = field ]; then
    menu 517 91                          # Windows: brick_block.vl - Walls
    menu 330 341                         # Views: Save View…
    key End                              # the name unselected: its caret blinks
  fi
  away
  # A blinking caret never lets two pictures agree: that session only waits.
  [ "$mode" = field ] || settle
  sleep 3
  cpu() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
  wakes() { if [ -f "$work/wakes.log" ]; then wc -l <"$work/wakes.log" | tr -d ' '; else echo -; fi; }
  before=$(cpu) start=$(date +%s.%N) woken=$(wakes)
  sleep "$seconds"
  after=$(cpu) end=$(date +%s.%N) awake=$(wakes)
  per_second=-
  [ "$woken" != - ] && per_second=$(echo "$woken $awake $seconds" | awk '{ printf "%.2f", ($2 - $1) / $3 }')
  # The reads of its X connections over ten seconds more, apart: tracing costs the program time.
  reads=-
  if command -v strace >/dev/null; then
    : >reads.txt
    timeout 10 strace -f -c -e trace=recvmsg,read -p "$pid" -o reads.txt >strace.log 2>&1
    # A summary with no calls is no summary at all.
    grep -q attached strace.log && reads=$(awk '$NF == "total" { calls = $4 } END { printf "%.1f/s", calls / 10 }' reads.txt)
  fi
  alive
  kill "$pid"
  wait "$pid" 2>/dev/null
  echo "$before $after $start $end $(getconf CLK_TCK) ${reads:--} $per_second" |
    awk '{ printf "%.3f %s %s\n", ($2 - $1) / $5 / ($4 - $3) * 100, $6, $7 }'
  exit 0
fi

echo "load: $(uptime)"
base=
for mode in document scene field; do
  result=$(session "$mode") || exit 1
  set -- $result
  share=$1 reads=$2 woken=$3
  [ -z "$base" ] && base=$share
  echo "$mode $share $reads $base $woken" |
    awk -v s="$seconds" '{ r = $4 > 0 ? sprintf("%.2f", $2 / $4) : "-";
      printf "%-9s %6.3f %% of a core over %d s  x_document %s  wake-ups %s/s  X reads %s\n", $1, $2, s, r, $5, $3 }'
done
