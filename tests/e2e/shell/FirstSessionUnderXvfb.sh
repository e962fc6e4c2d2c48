#!/bin/sh
# A user's first session (../editing/first_session.vls) in the real window on a virtual X display,
# the mouse and keys driven by xdotool: run on a virtual display of its own with -fbdir WORK, so that the X
# server's screen is the file WORK/Xvfb_screen0. After each main step the screen is polled until
# it shows the step's result; the screens are kept in WORK as step-N.png. The walls in plan must
# equal the headless golden; later pictures depend on where the real pointer rests, so they are
# kept to look at. The saved file must hold what the headless session saved.
# The helpers that drive the window are WindowSession.sh's.
# sh FirstSessionUnderXvfb.sh VELMORA SCRIPTTEST EDITING_DIR WORK
set -u
velmora=$1 scripttest=$2 editing=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)
cd "$work" || exit 1
"$velmora" --size 1024x768 >velmora.log 2>&1 &
pid=$!
. "$here/WindowSession.sh"
area="63 21 689 572"

# Polls the screen until the window shows the golden, for up to a minute.
step=0
expect_window() {
  step=$((step + 1))
  expect_area "step-$step.png" "$editing/golden/$1"
}
# Waits until the window changed from the previous step's picture and came to rest, then keeps it
# as step-N.png; fails when it did not change within TRIES polls (default 100).
changed() {
  tries=0
  while grab "step-$step.png" && same "step-$step.png" "step-$((step - 1)).png"; do
    tries=$((tries + 1))
    [ "$tries" -ge "${1:-100}" ] && return 1
    alive
    sleep 0.3
  done
  settle
  grab "step-$step.png" || fail "step $step: no picture"
}
shot() {
  step=$((step + 1))
  changed || fail "step $step: the window did not change"
}
# A key whose effect must show: sent once more when the window, at rest, did not change.
key_shot() {
  settle
  step=$((step + 1))
  xdo key "$1"
  changed 30 && return 0
  xdo key "$1"
  changed || fail "step $step: the window did not change after $1"
}
plan() { menu 330 30; }
south() { menu 330 102; }

area="0 0 1024 768"
start_session "$editing/../shell/golden/first-pass.png"
area="63 21 689 572"
plan
click 44 138                     # the chain of blocks
drag 200 150 500 170
click 500 400
settle
xdo mousemove --sync 200 400 click --repeat 2 --delay 80 1
expect_window first-session-walls.png
click 18 47                      # the select tool; each wall is clicked in plan, raised in South
click 350 160
south
drag 200 460 200 400
plan
click 510 300
south
drag 520 460 520 400
plan
click 350 410
south
drag 200 460 200 400
shot
plan
click 18 138                     # the block
drag 280 240 380 320
shot
south
click 18 47
click 300 430                    # the near wall, then the rectangular opening tool
click 18 176
drag 300 450 350 410
shot
plan
click 18 120                     # the polyline, closed on its first vertex
for point in "580 250" "680 250" "680 350" "580 350" "580 250"; do click $point; done
shot
south
drag 680 460 680 420             # its corner handle up: an extrusion
shot
menu 330 48                      # Views: Axonometric
shot
menu 330 66                      # Views: Perspective
menu 330 200                     # Views: Shaded
shot
key_shot ctrl+z
key_shot ctrl+z
click 18 47
click 300 480
brings_file_dialog "the Save dialog" menu 99 110   # File: Save
xdo type --delay 50 first_session.vl
xdo key Return
written first_session.vl
settle
xdo key ctrl+q                    # File: Quit, by its key
ended "velmora did not quit"
wait "$pid" || fail "velmora exited with $?"
# Everything but line 2 (the path) must be the same.
sed '2d' first_session.vl >saved.txt
sed '2d' "$editing/first_session.vl" >expected.txt
cmp -s saved.txt expected.txt || fail "the saved document differs from the headless session's"
