#!/bin/sh
# SIGTERM and SIGINT while a command waits for the user in the real window: the program ends with
# 128 + the signal's number, as it does at rest, and nothing on the way out touches an object
# twice (the sanitizers would say so in its log). The points: Wallify's question about the
# openings, asked while its walls are being made, and its thickness; the dialogs of Scale and
# Linear Array; the centre of a circular array being picked; a block being drawn with the mouse;
# an alert while Revert to Saved opens the file again. Each starts the program afresh on a block
# with an opening, every object selected but for the Revert.
# sh SignalInDialogsInWindow.sh VELMORA SCRIPTTEST FOLDER WORK
set -u
velmora=$1 scripttest=$2 here=$3 work=$4
cd "$work" || exit 1
cp "$here/../editing/extend_opening.vl" . || exit 1
python3 "$here/../notices/alert_texts.py" --files material_unit "$work/material" || exit 1
pid=
step=0
. "$here/../shell/WindowSession.sh"

# Edit: Wallify…, its thickness dialog seen.
wallify_thickness() {
  menu 141 225
  area="351 225 322 132"
  expect_step "$here/golden/wallify-thickness.png" 0
}
# Wallify's thickness taken: the question about the block's opening seen.
wallify_question() {
  wallify_thickness
  key Return
  area="321 222 382 142"
  expect_step "$here/golden/wallify-openings.png" 0
}
scale() {
  menu 141 207                   # Edit: Scale…
  area="361 212 302 172"
  expect_step "$here/golden/scale-dialog.png" 0
}
linear_array() {
  menu 141 171                   # Edit: Linear Array…
  area="351 198 322 212"
  expect_step "$here/golden/linear-array-dialog.png" 0
}
# Circular Array…, its dialog taken: the centre follows the pointer until a click.
circular_centre() {
  menu 141 189
  area="351 208 322 182"
  expect_step "$here/../editing/golden/circular-array-dialog.png" 0
  key Return
  until_changed "step-$step.png" "the Circular Array dialog never closed"
  settle
}
# Revert to Saved of the changed document, its file opened again: the alert that the material
# preferences cannot be read, which each document's opening brings (../notices/alert_texts.py).
revert_alert() {
  area="288 208 448 178"
  expect_step "$here/golden/material-prefs-refused.png" 0
  key Return
  key ctrl+a                     # Edit: Select All
  key Delete                     # and Clear
  menu 99 146                    # File: Revert to Saved
  expect_step "$here/golden/material-prefs-refused.png" 0
}
# The block tool's drag, the button held: the block being drawn follows the pointer.
block_drag() {
  click 18 138
  area="63 21 689 572"
  settle
  grab before-drag.png
  xdo mousemove --sync 250 250 mousedown 1 sleep 0.2 mousemove --sync 300 300 sleep 0.2 mousemove --sync 350 330
  until_changed before-drag.png "the block being drawn was never shown"
}

#   point      signal status
while read -r point signal status; do
  step=0
  log="velmora-$point-$signal.log"
  config=$work/config
  [ "$point" = revert_alert ] && config=$work/material/config
  XDG_CONFIG_HOME=$config "$velmora" --size 1024x768 extend_opening.vl </dev/null >"$log" 2>&1 &
  pid=$!
  window_came
  area="0 0 1024 768"
  settle
  [ "$point" = revert_alert ] || key ctrl+a   # Edit: Select All
  "$point"
  kill -s "$signal" "$pid"
  ended "at $point, velmora did not end on SIG$signal"
  wait "$pid"
  ended_with=$?
  pid=
  xdo mouseup 1
  [ "$ended_with" -eq "$status" ] ||
    fail "at $point, SIG$signal ended velmora with $ended_with, not $status: $(cat "$log")"
  [ -s "$log" ] && fail "at $point, SIG$signal: velmora said: $(cat "$log")"
done <<'POINTS'
wallify_question TERM 143
wallify_question INT 130
wallify_thickness TERM 143
scale INT 130
linear_array TERM 143
circular_centre INT 130
block_drag TERM 143
revert_alert INT 130
POINTS
exit 0
