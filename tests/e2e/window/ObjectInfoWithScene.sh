#!/bin/sh
# Object Info with a 3D scene window in front, in the real window on a virtual X display (run with
# -fbdir WORK, so that the X server's screen is the file WORK/Xvfb_screen0; the mouse and keys
# driven by xdotool), each step shown as the run without a screen shows it
# (../scenes/object_info_scene_front.vls): the block selected in its document; "No Object
# Selected", its fields and lists empty, once a scene window of the document is in front; the
# block again when its document comes back to the front, and in a second view window of it; and
# nothing again with the scene in front of that. The screens are kept in WORK.
# sh ObjectInfoWithScene.sh VELMORA SCRIPTTEST SCENES_DIR WORK
set -u
velmora=$1 scripttest=$2 scenes=$3 work=$4
cd "$work" || exit 1
cp "$scenes/brick_block.vl" . || exit 1
pid=
step=0
. "$scenes/../shell/WindowSession.sh"

# The palette, where the run without a screen shows it: every pixel as that run shows it (the
# title and a few digits are all that tell the steps apart).
palette="786 27 152 227"
# Chooses a window from the Windows menu (X, Y as `menu` takes them) once the whole screen is at
# rest, and waits until the palette shows the golden; when it has not after about half a minute
# the window is chosen once more, as a user would: on a loaded machine a press made while a scene
# is still being drawn can come to nothing (choosing the window in front again changes nothing).
choose_window() {
  area="0 0 1024 768"
  menu "$1" "$2"
  step=$((step + 1))
  area=$palette
  away
  tries=0
  until grab "step-$step.png" && same "step-$step.png" "$3" 0; do
    tries=$((tries + 1))
    if [ "$tries" -eq 50 ]; then
      area="0 0 1024 768"
      menu "$1" "$2"
      area=$palette
      away
    fi
    [ "$tries" -ge 200 ] && fail "step $step: the palette never showed $3 (see $PWD/step-$step.png): $(cat same.log)"
    alive
    sleep 0.3
  done
}

"$velmora" --size 1024x768 brick_block.vl >velmora.log 2>&1 &
pid=$!
timeout 120 xdotool search --sync --name '^Velmora$' >/dev/null || fail "no window came"
area=$palette
settle
xdotool key ctrl+a                # Edit: Select All
expect_step "$scenes/golden/object-info-block.png" 0
area="0 0 1024 768"
menu 517 47                       # Windows: New 3D Scene Window
area=$palette
expect_step "$scenes/golden/object-info-scene-front.png" 0
# Windows: brick_block.vl - Walls, listed after "brick_block.vl - 3D" in the menu of a scene window.
choose_window 517 91 "$scenes/golden/object-info-block.png"
area="0 0 1024 768"
menu 517 29                       # Windows: New View Window
area=$palette
expect_step "$scenes/golden/object-info-block.png" 0
# Windows: brick_block.vl - 3D, the first window the menu of a document lists.
choose_window 517 73 "$scenes/golden/object-info-scene-front.png"
kill "$pid"
wait "$pid" 2>/dev/null
exit 0
