#!/bin/sh
# The Scene menu in the real window on a virtual X display, the mouse driven by xdotool: File >
# New 3D Scene puts the menu in the menu bar; opened, it shows the scene document's commands with
# the Tool Movement submenu; choosing Up and Down Only there moves its check mark; closing the
# scene window takes the menu out of the bar again. Each picture must equal its golden.
# Run on a virtual display of its own with -fbdir WORK, so that the X server's screen is the file
# WORK/Xvfb_screen0; FOLDER is this script's, with the goldens below it.
# sh SceneMenuUnderXvfb.sh VELMORA SCRIPTTEST FOLDER WORK
set -u
velmora=$1 scripttest=$2 golden=$3/golden firstPass=$3/../shell/golden/first-pass.png work=$4
cd "$work" || exit 1
"$velmora" --size 1024x768 >velmora.log 2>&1 &
pid=$!
fail() { echo "$*" >&2; kill "$pid" 2>/dev/null; exit 1; }

grab() { "$scripttest" grab Xvfb_screen0 "$1" "$2" "$3" "$4" "$5" 2>/dev/null; }
# Waits until two pictures of the screen half a second apart are the same (up to a minute).
settle() {
  tries=0
  grab 0 0 1024 768 settle-a.png
  while :; do
    sleep 0.5
    grab 0 0 1024 768 settle-b.png
    "$scripttest" compare settle-a.png settle-b.png 0 >/dev/null 2>&1 && return 0
    mv settle-b.png settle-a.png
    tries=$((tries + 1))
    [ "$tries" -ge 120 ] && fail "the screen never came to rest before $1"
    kill -0 "$pid" 2>/dev/null || fail "velmora ended early, before $1"
  done
}
# The area at rest (X, Y, WIDTH, HEIGHT) must equal the golden NAME, but for PIXELS pixels
# (default 0; the pointer's, where it rests inside the area, may differ).
expect_area() {
  settle "$5"
  grab "$1" "$2" "$3" "$4" "$5" || fail "no picture for $5"
  "$scripttest" compare "$5" "$golden/$5" "${6:-0}" || fail "the screen does not show $golden/$5 (see $work/$5)"
}

timeout 120 xdotool search --sync --name '^Velmora$' >/dev/null || fail "no window came"
# Compared with a copy, which a run recording goldens may overwrite: that golden is the shell's.
cp "$firstPass" first-pass.png || fail "no $firstPass"
tries=0
until grab 0 0 1024 768 start.png && "$scripttest" compare start.png first-pass.png 400 >/dev/null 2>&1; do
  tries=$((tries + 1))
  [ "$tries" -ge 400 ] && fail "the first document never showed (see $work/start.png)"
  sleep 0.3
done

# File > New 3D Scene, as a user picks it: press on the title, move onto the item, let go.
settle "the new scene"
xdotool mousemove --sync 98 9 mousedown 1 sleep 0.2 mousemove --sync 118 47 sleep 0.3 mouseup 1
expect_area 0 0 1024 20 bar-with-scene.png
# The Scene menu held open on Tool Movement, then Up and Down Only chosen in its submenu.
xdotool mousemove --sync 584 9 mousedown 1 sleep 0.2 mousemove --sync 620 361
expect_area 556 20 368 514 scene-menu-open.png 300
xdotool mousemove --sync 700 361 sleep 0.2 mousemove --sync 840 397 sleep 0.3 mouseup 1
settle "the choice"
xdotool mousemove --sync 584 9 mousedown 1 sleep 0.2 mousemove --sync 620 361
expect_area 776 352 148 56 tool-movement-chosen.png
xdotool mousemove --sync 600 600 sleep 0.3 mouseup 1
# The scene window closed (unchanged: nothing is asked): the menu leaves the bar.
settle "the close"
xdotool key ctrl+w
expect_area 0 0 1024 20 bar-without-scene.png
# Quit, by its key (a program that never quits ends at the test's time limit).
xdotool key ctrl+q
wait "$pid" || fail "velmora exited with $?"
