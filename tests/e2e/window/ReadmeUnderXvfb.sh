#!/bin/sh
# The README's "Drawing a house" in the real window, on a virtual X display of its own whose
# screen is WORK/Xvfb_screen0 (Xvfb -fbdir WORK), without a sound device, as a newcomer takes the
# steps with xdotool (the steps of ../editing/drawing_a_house.vls):
# - the chain of walls' first drag straight along a wall is refused with a beep, which without
#   sound is a flash of the menu bar: MenuBarFlash.py must see the bar inverted and back;
# - the walls from a drag corner to corner, a click and a double click must show the walls of the
#   first session's golden; raised in Object Info, with a block and an opening, seen axonometric
#   and shaded, the house must show drawing_a_house.vls's golden;
# - the eye double-clicked: the axonometric view stays; in perspective the house is drawn smaller
#   where it stands, not centred (ModelExtent.py), and a second double click changes nothing;
#   the grid then shown, in wireframe, it and the house fill about three fifths of the view's
#   width and seven tenths of its height, with room on every side (ModelExtent.py --grid);
# - a scene made of it: Record in its walk-through editor is refused with the alert that names
#   Views > Perspective (golden record-refused.png).
# A second session on an empty scene: Export Shadow Times… says first that the scene has no
# building, then writes the file, empty, and its notice, a note, says so without saying again why
# (golden shadow-times-empty.png). A third on a document holding a block 300' by 208': it opens
# in a perspective view that shows the whole block (the golden of ../editing/large_block_fitted.vls),
# and Shift+5, as a US keyboard types it, shows the Scene Options menu at the end of the menu bar
# (golden scene-options-bar.png) and hides it again. The screens are kept in WORK.
#   sh ReadmeUnderXvfb.sh VELMORA SCRIPTTEST FOLDER WORK
# FOLDER is this script's folder.
set -u
velmora=$1 scripttest=$2 here=$3 work=$4
editing=$here/../editing
cd "$work" || exit 1
cp "$here/../plugins/shadow-empty.3dmf" . || exit 1
export XDG_CONFIG_HOME="$work/config"
# No sound device: a driver SDL does not have.
export SDL_AUDIODRIVER=none-here
pid=
step=0
. "$here/../shell/WindowSession.sh"
# The eye's picture double-clicked, the pointer then away; its picture is kept as eye-before.png.
eye_twice() {
  settle
  kept=$area
  area=$palette
  grab eye-before.png
  area=$kept
  xdo mousemove --sync 18 292 click --repeat 2 --delay 80 1
  away
}

VELMORA_PRESENT_LOG="$work/presents.log" "$velmora" --size 1024x768 >velmora-house.log 2>&1 &
pid=$!
area="0 0 1024 768"
away
start_session "$here/../shell/golden/first-pass.png"
area="63 21 689 572"              # the document window
menu 330 30                       # Views: Plan
click 44 138                      # the chain of walls
settle
rm -f flash-ready
python3 "$here/MenuBarFlash.py" Xvfb_screen0 flash-ready 60 flash.ppm >flash.log 2>&1 &
watch=$!
tries=0
until [ -f flash-ready ]; do
  tries=$((tries + 1))
  [ "$tries" -ge 100 ] && fail "the menu bar's watch did not start: $(cat flash.log)"
  sleep 0.1
done
drag 200 150 500 150              # straight along the wall: refused
wait "$watch" || fail "the refused first drag did not flash the menu bar: $(cat flash.log) (presents in presents.log)"
drag 200 150 500 170              # corner to corner: the first wall
click 500 400
settle
xdo mousemove --sync 200 400 click --repeat 2 --delay 80 1
step=$((step + 1))
away
expect_area walls.png "$editing/golden/first-session-walls.png"
click 18 47                       # the arrow; each wall raised to 8' in Object Info's Vert field
for wall in "350 160" "510 300" "350 410"; do
  # shellcheck disable=SC2086 # the point is two words
  click $wall
  click 888 170
  key ctrl+a
  xdo type --delay 50 "8'"
  key Return
done
click 18 138                      # the block, 3' high
drag 280 240 380 320
click 888 170
key ctrl+a
xdo type --delay 50 "3'"
key Return
menu 330 102                      # Views: South Elevation
click 18 47
click 300 430                     # the near wall, then the rectangular opening
click 18 176
drag 300 450 350 410
menu 330 48                       # Views: Axonometric
menu 330 200                      # Views: Shaded
expect_step "$editing/golden/drawing-a-house.png"
# The eye double-clicked: the axonometric view stays as it is; in perspective the first double
# click moves the eye back until the grid's square and the house just fit, so the house is drawn
# smaller where it stands (ModelExtent.py measures it in the pane), and the second changes nothing.
# Each double click is known to be taken once the palette shows what it or a later click did.
palette="6 283 26 18"             # the eye's picture
area="65 43 670 512"              # the view pane
step=$((step + 1))
grab axonometric.png
eye_twice
area=$palette
until_changed eye-before.png "the double-clicked eye was never chosen"
area="65 43 670 512"
settle
grab axonometric-eye.png
same axonometric-eye.png axonometric.png 0 || fail "step $step: the eye's double click changed the axonometric view: $(cat same.log)"
menu 330 66                       # Views: Perspective
step=$((step + 1))
until_changed axonometric-eye.png "Views > Perspective left the view as it was"
settle
grab perspective.png
eye_twice
until_changed perspective.png "the eye's double click did not move the eye in perspective"
settle
grab perspective-eye.png
python3 "$here/ModelExtent.py" perspective.png perspective-eye.png >extent.log 2>&1 ||
  fail "step $step: the eye's double click in perspective: $(cat extent.log)"
step=$((step + 1))
eye_twice
sleep 1                           # past the double-click time: the eye's picture clicked once more goes
area=$palette                     # back to the arrow, after the second double click was taken
grab eye-before.png
click 18 292
away
until_changed eye-before.png "the eye's picture clicked once did not go back to the arrow"
area="65 43 670 512"
settle
grab perspective-eye-again.png
same perspective-eye-again.png perspective-eye.png 0 ||
  fail "step $step: the eye's second double click in perspective changed the view: $(cat same.log)"
# A new document hides the grid, and shaded views cover it with the ground: shown, in wireframe.
area="63 21 689 572"
menu 199 48                       # Settings: Show Grid
menu 330 164                      # Views: Wireframe
step=$((step + 1))
area="65 43 670 512"
tries=0
until grab perspective-grid.png &&
  python3 "$here/ModelExtent.py" --grid perspective-grid.png >grid.log 2>&1; do
  tries=$((tries + 1))
  [ "$tries" -ge 100 ] &&
    fail "step $step: the grid shown after the eye's double click: $(cat grid.log)"
  alive
  sleep 0.3
done
cat extent.log grid.log
area="63 21 689 572"
menu 330 48                       # Views: Axonometric, where a scene has no perspective view
brings "100 300 300 200" "the scene window" menu 517 47   # Windows: New 3D Scene Window
# Views: Walkthrough…, its content at 100, 100
brings "99 87 202 276" "the walk-through editor" menu 330 377
click 135 322                     # Record
area="298 221 428 138"
expect_step "$here/golden/record-refused.png" 0
key Return
end_session

"$velmora" --size 1024x768 shadow-empty.3dmf >velmora-shadow.log 2>&1 &
pid=$!
area="0 0 1024 768"
away
window_came
settle
submenu 330 279 650 297          # Views, Analysis, Export Shadow Times…
# The scene has no building: that is said first, and answered once seen; the save dialog comes
# in its place.
area="288 208 448 178"
expect_step "$here/golden/shadow-times-no-building.png" 0
key Return
until_changed "step-$step.png" "the alert that the scene has no building never closed"
area="0 0 1024 768"
settle
key Return                        # the save dialog's name, shadows.txt
# The notice comes once the file is written; the building was named before the dialog.
area="288 208 448 178"
expect_step "$here/golden/shadow-times-empty.png" 0
[ -f shadows.txt ] && [ ! -s shadows.txt ] || fail "shadows.txt is not there, empty"
key Return
end_session

cp "$editing/large_block.vl" . || exit 1
"$velmora" --size 1024x768 large_block.vl >velmora-block.log 2>&1 &
pid=$!
area="0 0 1024 768"
away
window_came
area="63 21 689 572"
expect_step "$editing/golden/large-block-opened.png" 0
area="0 0 1024 20"                # the menu bar
grab bar.png
key shift+5
expect_step "$here/golden/scene-options-bar.png" 0
key shift+5
expect_step bar.png 0
end_session
exit 0
