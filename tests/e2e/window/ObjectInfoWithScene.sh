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
# Chooses a window from the Windows menu as a user does while the program is busy (it is stopped
# meanwhile): the press on the title (X, Y as `menu` takes them), the move onto the item, the release
# there and the mouse moved away all come to it at once, as they come to a program drawing a
# scene. Then waits until the palette shows the golden.
choose_window() {
  area="0 0 1024 768"
  settle
  kill -STOP "$pid"
  xdo mousemove --sync "$1" 9 mousedown 1 mousemove --sync "$(($1 + 20))" "$2" mouseup 1
  away
  kill -CONT "$pid"
  area=$palette
  expect_step "$3" 0
}

"$velmora" --size 1024x768 brick_block.vl >velmora.log 2>&1 &
pid=$!
# A run that ends between the two leaves no program stopped.
trap 'kill -CONT "$pid" 2>/dev/null' EXIT
window_came
area=$palette
settle
xdo key ctrl+a                    # Edit: Select All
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
end_session
exit 0
