#!/bin/sh
# The program at rest in its real window sleeps until input comes or something is due: with a
# document, its block selected (Object Info shows its fields) and a 3D scene window of it, nothing
# is due, and it does not wake (once at most in the seconds counted: an event the X server sends
# unasked); with a text field whose caret blinks (Views > Save View…), the caret blinks on, and
# each blink wakes it once, at the blink's time (the X server's word that it has taken the blink's
# picture is no input); waiting for the centre of a circular array to be picked, after a dialog
# whose caret blinked, it does not wake; SIGTERM at rest still ends it at once, with 143. Counted
# in the waits and presents the backend logs (VELMORA_WAKE_LOG, VELMORA_PRESENT_LOG), not timed.
#   sh WakeUpsUnderXvfb.sh VELMORA SCRIPTTEST SCENES_DIR WORK      (on an X display of its own)
set -u
velmora=$1 scripttest=$2 scenes=$3 work=$4
cd "$work" || exit 1
cp "$scenes/brick_block.vl" . || exit 1
wakes=$work/wakes.log presents=$work/presents.log
VELMORA_WAKE_LOG=$wakes VELMORA_PRESENT_LOG=$presents "$velmora" --size 1024x768 brick_block.vl >velmora.log 2>&1 &
pid=$!
step=0
. "$scenes/../shell/WindowSession.sh"
lines() { if [ -f "$1" ]; then wc -l <"$1" | tr -d ' '; else echo 0; fi; }
seconds=5

# The wake-ups and presents of SECONDS at rest, as "WAKES PRESENTS"; the pointer is away and the
# window has stopped changing, and SDL's late look after the last input is over.
at_rest() {
  away
  [ "${1:-}" = blinking ] || settle
  sleep 1
  w=$(lines "$wakes") p=$(lines "$presents")
  sleep "$seconds"
  alive
  echo "$(($(lines "$wakes") - w)) $(($(lines "$presents") - p))"
}

area="0 0 1024 768"
window_came
settle
key ctrl+a                      # Edit: Select All
brings "100 300 300 200" "the scene window" menu 517 47   # Windows: New 3D Scene Window
step=$((step + 1))
[ "$(lines "$wakes")" -gt 0 ] || fail "step $step: the backend logged no wake-up in $wakes"
result=$(at_rest) || exit 1
set -- $result
echo "at rest: $1 wake-ups in $seconds seconds"
[ "$1" -le 1 ] || fail "step $step: at rest the program woke $1 times in $seconds seconds (see $wakes)"

menu 517 91                     # Windows: brick_block.vl - Walls
brings "360 348 120 20" "the Save View dialog" menu 330 341   # Views: Save View…
key End                         # the name unselected: its caret blinks
step=$((step + 1))
result=$(at_rest blinking) || exit 1
set -- $result
echo "a caret blinking: $1 wake-ups and $2 blinks in $seconds seconds"
[ "$2" -ge 3 ] || fail "step $step: the caret blinked $2 times in $seconds seconds (see $presents)"
[ "$1" -le $(($2 + 2)) ] || fail "step $step: $2 blinks woke the program $1 times in $seconds seconds (see $wakes)"

key Escape                      # the dialog cancelled
# Edit: Circular Array…, its fields typed, then the centre waits to be picked: the dialog's caret
# asked for its next blink, passed by then, and the loop that waits for the click is not woken for
# it (it woke 60 times a second).
brings "400 250 200 100" "the Circular Array dialog" menu 141 189
key 4 Tab 9 0 Tab 0 Return
step=$((step + 1))
result=$(at_rest) || exit 1
set -- $result
echo "the centre of an array to pick: $1 wake-ups in $seconds seconds"
[ "$1" -le 1 ] || fail "step $step: waiting for the centre to be picked, the program woke $1 times in $seconds seconds (see $wakes)"
# It was that loop which rested: the click picks the centre, and the array is saved.
xdo mousemove --sync 500 300 click 1
key ctrl+s
tries=0
until ! grep -q "Number of Objects: 1$" brick_block.vl; do
  tries=$((tries + 1))
  [ "$tries" -ge 100 ] && fail "step $step: the click made no array (brick_block.vl still holds one object)"
  alive
  sleep 0.3
done

step=$((step + 1))
kill -TERM "$pid"
ended "step $step: SIGTERM at rest did not end the program"
wait "$pid"
status=$?
pid=
[ "$status" -eq 143 ] || fail "step $step: SIGTERM at rest ended the program with $status, not 143"
exit 0
