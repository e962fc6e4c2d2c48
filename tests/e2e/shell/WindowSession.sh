#!/bin/sh
# What the scripts that drive the program in its real window share: they run it on a virtual X
# display of its own whose screen the X server keeps in the file Xvfb_screen0 of the working
# folder (Xvfb -fbdir), move the mouse and press keys with xdotool as a user does, and poll the
# screen until it shows what they wait for. Sourced; the script sets scripttest (vl_scripttest),
# pid (the program's process), area (LEFT TOP WIDTH HEIGHT of what grab takes) and step (which
# its messages name), and velmora (the program) where it starts it again.
# Every press and key waits until the window has stopped changing: an event sent while the
# program is still painting may come after the button is already up again.
# Every wait of these helpers is bounded and ends the run with a word on what it waited for, well
# before the test's time limit: a failure keeps the whole screen (failed.png), and a program that
# does not end when it should is shown as it stands (stuck).

fail() {
  echo "$*" >&2
  whole_screen failed.png && echo "the screen then: $PWD/failed.png" >&2
  [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
  exit 1
}

# Writes the whole screen as the PNG file NAME; false when there is none to read.
whole_screen() {
  [ -f Xvfb_screen0 ] || return 1
  "$scripttest" grab Xvfb_screen0 0 0 1280 1024 "$1" 2>/dev/null ||
    "$scripttest" grab Xvfb_screen0 0 0 1024 768 "$1" 2>/dev/null
}

# Where each of the program's threads stands: their stacks through gdb where it is installed and
# may look at the program, else each thread's state and what the kernel says it waits in.
threads() {
  echo "velmora's threads:"
  if command -v gdb >/dev/null 2>&1 &&
    timeout 120 gdb -batch -nx -p "$pid" -ex 'set print frame-arguments none' -ex 'thread apply all bt' >threads.log 2>&1 &&
    grep -q '^#' threads.log; then
    grep '^Thread \|^#' threads.log
    return
  fi
  for task in /proc/"$pid"/task/*; do
    echo "$(cat "$task/comm" 2>/dev/null): state $(sed 's/.*) //; s/ .*//' "$task/stat" 2>/dev/null), in $(cat "$task/wchan" 2>/dev/null)"
  done
}

# A wait for the program to end that ran out: says WHAT did not happen, keeps the whole screen as
# stuck.png, tells where the program's threads stand, and ends the program.
#   stuck WHAT
stuck() {
  echo "$1" >&2
  whole_screen stuck.png && echo "the screen then: $PWD/stuck.png" >&2
  threads >&2
  kill -KILL "$pid" 2>/dev/null
  exit 1
}

# xdotool, bounded: a step that does not end within a minute (a pointer that never gets where
# --sync waits for it) ends the run with a word. Answers xdotool's status.
# A first `mousemove --sync X Y` to where the pointer already is goes without --sync: xdotool
# would wait for a motion that never comes until its own limit, some fifteen seconds, each time.
xdo() {
  if [ "${1:-} ${2:-}" = "mousemove --sync" ] &&
    [ "$(xdotool getmouselocation 2>/dev/null | cut -d' ' -f1,2)" = "x:${3:-} y:${4:-}" ]; then
    shift 2
    set -- mousemove "$@"
  fi
  timeout 60 xdotool "$@"
  xdo_status=$?
  [ "$xdo_status" -eq 124 ] && fail "step $step: xdotool $* did not end within a minute"
  return "$xdo_status"
}

# Writes the area of the screen as a PNG file.
# shellcheck disable=SC2086 # the area is four words on purpose
grab() { "$scripttest" grab Xvfb_screen0 $area "$1" 2>/dev/null; }
# Whether a picture equals a golden, PIXELS of them (default 400) allowed to differ and each colour
# channel by CHANNEL (default 0); what the comparison found is kept in same.log.
same() { "$scripttest" compare "$1" "$2" "${3:-400}" "${4:-0}" >same.log 2>&1; }
alive() { kill -0 "$pid" 2>/dev/null || fail "step $step: velmora ended early"; }

# Waits until two pictures of the area half a second apart are the same (up to a minute).
settle() {
  tries=0
  grab settle-a.png
  while :; do
    sleep 0.5
    grab settle-b.png
    same settle-a.png settle-b.png 0 && return 0
    mv settle-b.png settle-a.png
    tries=$((tries + 1))
    [ "$tries" -ge 120 ] && fail "step $step: the window never came to rest"
    alive
  done
}

# Polls the area until it shows the golden (PIXELS of them may differ, each channel by CHANNEL),
# TRIES times (default 200, a minute or more); the last picture is kept as NAME.
#   expect_area NAME GOLDEN [PIXELS [TRIES [CHANNEL]]]
expect_area() {
  tries=0
  until grab "$1" && same "$1" "$2" "${3:-400}" "${5:-0}"; do
    tries=$((tries + 1))
    [ "$tries" -ge "${4:-200}" ] && fail "step $step: the window never showed $2 (see $PWD/$1): $(cat same.log)"
    alive
    sleep 0.3
  done
}

# Polls the area until it differs from the picture NAME; fails saying WHAT did not happen.
#   until_changed NAME WHAT
until_changed() {
  tries=0
  while grab now.png && same now.png "$1" 0; do
    tries=$((tries + 1))
    [ "$tries" -ge 200 ] && fail "step $step: $2"
    alive
    sleep 0.1
  done
}

# Runs the action (the words after WHERE and WHAT), the pointer away before and after it, and polls
# the area WHERE (X Y WIDTH HEIGHT) until it differs from how it was at rest before, then until it
# rests: a window, palette, menu or dialog the action opens, closes or brings to the front has
# come, however long after the action it comes. Nothing else may change in WHERE meanwhile; WHAT
# names what did not come otherwise.
#   brings "X Y WIDTH HEIGHT" WHAT ACTION...
brings() {
  brings_area=$1 brings_what=$2 brings_kept=$area
  shift 2
  area=$brings_area
  away
  settle
  grab brings-before.png
  area=$brings_kept
  "$@"
  away
  brings_kept=$area
  area=$brings_area
  until_changed brings-before.png "$brings_what never came"
  settle
  area=$brings_kept
}

# brings, for a file dialog (Open, Save, Import, Export): WHERE is inside every one, right of where
# the File menu reaches.
#   brings_file_dialog WHAT ACTION...
brings_file_dialog() { brings "460 250 200 100" "$@"; }

# The pointer rests off the program's window, where the screen's pictures do not see it.
away() { xdo mousemove --sync 1200 900; }

# Play in the walk-through editor whose window's corner is at X, Y, waited out by what the editor
# shows rather than by its frames' times, which on a busy machine last far longer (each frame's
# time starts once it is drawn): the editor at rest showing the golden BEFORE, Play clicked, the
# editor seen to change (it plays: its button reads Stop, and its table takes no click), then
# polled until it is at rest again showing the golden AFTER, Play back and the last frame marked.
# EACH, when given, is a command run at each look while it plays.
#   play_walk X Y BEFORE AFTER [EACH]
play_walk() {
  area="$1 $2 202 276"
  away
  settle
  expect_area play-before.png "$3" 0
  xdo mousemove --sync "$(($1 + 91))" "$(($2 + 235))" click 1
  away
  until_changed play-before.png "Play did not start"
  tries=0
  until ${5:-:} && grab play-after.png && same play-after.png "$4" 0; do
    tries=$((tries + 1))
    [ "$tries" -ge 400 ] && fail "step $step: the walk-through never ended at rest showing $4 (see $PWD/play-after.png): $(cat same.log)"
    alive
    sleep 0.3
  done
}
# The next step: the pointer moved away, polls the area until it shows the golden (as
# expect_area), the last picture kept as step-N.png.
#   expect_step GOLDEN [PIXELS [TRIES [CHANNEL]]]
expect_step() {
  step=$((step + 1))
  away
  expect_area "step-$step.png" "$@"
}

# Waits until the program has ended (up to a minute); else it is stuck: WHAT did not happen.
#   ended WHAT
ended() {
  tries=0
  while kill -0 "$pid" 2>/dev/null; do
    tries=$((tries + 1))
    [ "$tries" -ge 300 ] && stuck "$1"
    sleep 0.2
  done
}

# The session's end: SIGTERM ends the program, as it ends it at rest, within a minute.
end_session() {
  kill "$pid" 2>/dev/null
  ended "step $step: velmora did not end on SIGTERM"
  wait "$pid" 2>/dev/null
  pid=
}

# Waits until the file is written (up to a minute), and a second more for its end.
written() {
  tries=0
  until [ -s "$1" ]; do
    tries=$((tries + 1))
    [ "$tries" -ge 300 ] && fail "step $step: $1 was never written"
    alive
    sleep 0.2
  done
  sleep 1
}

# Gives the file dialog in front the name NAME, then waits until the file is written.
write_as() {
  key ctrl+a
  xdo type --delay 50 "$1"
  key Return
  written "$1"
}

click() {
  settle
  xdo mousemove --sync "$1" "$2" click 1
}
drag() {
  settle
  xdo mousemove --sync "$1" "$2" mousedown 1 sleep 0.2 mousemove --sync "$3" "$4" sleep 0.3 mouseup 1
}
# The area X Y WIDTH HEIGHT of the screen, read from the X server's file itself every few
# milliseconds: `keep` writes its pixels into FILE, `changed` ends 0 once it differs from FILE and
# 1 when it has not within SECONDS. The menus' steps wait for small strips many times, and a
# picture made and compared by the sanitized scripttest for each look takes a second or more on a
# busy machine.
#   screen_area keep X Y WIDTH HEIGHT FILE
#   screen_area changed X Y WIDTH HEIGHT FILE SECONDS
screen_area() {
  python3 - "$@" <<'AREA'
import struct, sys, time

def area(left, top, width, height):
    with open('Xvfb_screen0', 'rb') as screen:
        fields = struct.unpack('>25I', screen.read(100))
        if fields[11] != 32:
            sys.exit(f'the screen has {fields[11]} bits a pixel, not 32')
        if left < 0 or top < 0 or left + width > fields[4] or top + height > fields[5]:
            sys.exit(f'the area {left} {top} {width} {height} is not on the screen')
        start, rows = fields[0] + fields[19] * 12, []
        for y in range(top, top + height):
            screen.seek(start + y * fields[12] + left * 4)
            rows.append(screen.read(width * 4))
        return b''.join(rows)

what, box, kept = sys.argv[1], [int(word) for word in sys.argv[2:6]], sys.argv[6]
if what == 'keep':
    with open(kept, 'wb') as out:
        out.write(area(*box))
    sys.exit(0)
with open(kept, 'rb') as before:
    was = before.read()
until = time.monotonic() + float(sys.argv[7])
while time.monotonic() < until:
    if area(*box) != was:
        sys.exit(0)
    time.sleep(0.01)
sys.exit(1)
AREA
}
# The strip of the screen just left of X, Y (where a pointer at X, Y is not drawn), where an item
# under the pointer shows its first letters, kept as strip-X-Y.px; strip_changed X Y WHAT waits
# (up to a minute) until it differs from that.
strip_seen() {
  screen_area keep "$(($1 - 30))" "$(($2 - 4))" 30 8 "strip-$1-$2.px" || fail "step $step: no strip at $1, $2"
}
strip_changed() {
  screen_area changed "$(($1 - 30))" "$(($2 - 4))" 30 8 "strip-$1-$2.px" 60 && return 0
  alive
  fail "step $step: $3"
}
# A menu item, as a user picks it: press on the title at X (high on it, where the pointer stays
# clear of the first item's strip), move onto the item at X + 20, Y, let go. Each move waits until
# the screen shows what the last did (the menu pulled down, the item highlighted, the menu gone),
# which on a busy machine can come well after the screen first rests: the menu takes the item
# under the pointer when it sees the button let go, so a pointer moved on before that loses the
# choice, and what comes next must find the command taken.
#   menu X Y
menu() {
  away
  settle
  item=$(($1 + 20))
  strip_seen "$item" "$2"
  xdo mousemove --sync "$1" 4 mousedown 1
  strip_changed "$item" "$2" "the menu at $1 never came down"
  strip_seen "$item" "$2"
  xdo mousemove --sync "$item" "$2"
  strip_changed "$item" "$2" "the item at $item, $2 was never highlighted"
  strip_seen "$item" "$2"
  xdo mouseup 1
  strip_changed "$item" "$2" "the menu at $1 never went once its item at $item, $2 was chosen"
}
# An item of a submenu, likewise: press on the title at X, move onto the item at X + 20, Y, which
# opens its submenu, then along the item's row onto the submenu's item at SX, SY, let go.
#   submenu X Y SX SY
submenu() {
  away
  settle
  item=$(($1 + 20))
  strip_seen "$item" "$2"
  strip_seen "$3" "$4"
  xdo mousemove --sync "$1" 4 mousedown 1
  strip_changed "$item" "$2" "the menu at $1 never came down"
  strip_seen "$item" "$2"
  xdo mousemove --sync "$item" "$2"
  strip_changed "$item" "$2" "the item at $item, $2 was never highlighted"
  strip_changed "$3" "$4" "the submenu of the item at $item, $2 never opened"
  strip_seen "$3" "$4"
  xdo mousemove --sync "$3" "$2" mousemove --sync "$3" "$4"
  strip_changed "$3" "$4" "the submenu's item at $3, $4 was never highlighted"
  strip_seen "$3" "$4"
  xdo mouseup 1
  strip_changed "$3" "$4" "the menus never went once the item at $3, $4 was chosen"
}
key() {
  settle
  xdo key "$@"
}

# A later start of the program (velmora, set by the script) while it runs: NAME, its arguments.
# It must end within a minute with 0, saying nothing (its output is kept in NAME.log).
later_start() {
  name=$1
  shift
  timeout 60 "$velmora" "$@" >"$name.log" 2>&1
  status=$?
  [ "$status" -eq 0 ] || fail "step $step: the start $name exited with $status: $(cat "$name.log")"
  [ -s "$name.log" ] && fail "step $step: the start $name said: $(cat "$name.log")"
  alive
}

# Waits until the program's window has come (up to two minutes).
window_came() { timeout 120 xdotool search --sync --name '^Velmora$' >/dev/null || fail "no window came"; }

# Waits until the program's window is there and its first screen drawn (the area shows GOLDEN),
# for up to two minutes or more: a sanitized program starts slowly on a busy machine.
start_session() {
  window_came
  expect_area step-0.png "$1" 400 400
}

# Starts the program (velmora) on the document FILE in a 1024 by 768 window and waits until the
# window has come and rests (the whole screen).
start_on() {
  "$velmora" --size 1024x768 "$1" >velmora.log 2>&1 &
  pid=$!
  window_came
  area="0 0 1024 768"
  settle
}

# start_on FILE, then the select tool.
start_with_select_tool() {
  start_on "$1"
  click 17 46
}
