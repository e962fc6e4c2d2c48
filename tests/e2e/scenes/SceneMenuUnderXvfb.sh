#!/bin/sh
# The Scene menu in the real window on a virtual X display, the mouse driven by xdotool: File >
# New 3D Scene puts the menu in the menu bar; opened, it shows the scene document's commands with
# the Tool Movement submenu; choosing Up and Down Only there moves its check mark; closing the
# scene window takes the menu out of the bar again. A second scene keeps its menus when the
# walk-through editor, which held the commands, is closed by its key over it (the steps of
# ../walkthru/close_editor_keeps_scene_menus.vls). Each picture must equal its golden.
# Run on a virtual display of its own with -fbdir WORK, so that the X server's screen is the file
# WORK/Xvfb_screen0; FOLDER is this script's, with the goldens below it.
# sh SceneMenuUnderXvfb.sh VELMORA SCRIPTTEST FOLDER WORK
set -u
velmora=$1 scripttest=$2 golden=$3/golden firstPass=$3/../shell/golden/first-pass.png work=$4
cd "$work" || exit 1
"$velmora" --size 1024x768 >velmora.log 2>&1 &
pid=$!
. "$3/../shell/WindowSession.sh"
step="the start"
# Polls the area (X, Y, WIDTH, HEIGHT) until it shows the golden NAME, PIXELS of them (default 0;
# the pointer's, where it rests inside the area, may differ) allowed to differ, each colour channel
# by CHANNEL (default 0). A window, menu or dialog an action brings may come well after the screen
# first rests on a busy machine: one look would catch the screen before it.
#   shows X Y WIDTH HEIGHT NAME [PIXELS [CHANNEL]]
shows() {
  area="$1 $2 $3 $4" step=$5
  expect_area "$5" "$golden/$5" "${6:-0}" 200 "${7:-0}"
}

# Compared with a copy, which a run recording goldens may overwrite: that golden is the shell's.
cp "$firstPass" first-pass.png || fail "no $firstPass"
area="0 0 1024 768"
start_session first-pass.png

menu 98 47                       # File: New 3D Scene
shows 0 0 1024 20 bar-with-scene.png
# The Scene menu held open on Tool Movement, then Up and Down Only chosen in its submenu.
xdo mousemove --sync 584 9 mousedown 1 sleep 0.2 mousemove --sync 620 361
shows 556 20 368 514 scene-menu-open.png 300
xdo mousemove --sync 700 361 sleep 0.2 mousemove --sync 840 397 sleep 0.3 mouseup 1
settle
xdo mousemove --sync 584 9 mousedown 1 sleep 0.2 mousemove --sync 620 361
shows 776 352 148 56 tool-movement-chosen.png
xdo mousemove --sync 600 600 sleep 0.3 mouseup 1
# The scene window closed (unchanged: nothing is asked): the menu leaves the bar.
settle
xdo key ctrl+w
shows 0 0 1024 20 bar-without-scene.png
# A second scene and its walk-through editor (Views: Walkthrough…, its content at 100, 100): two
# frames recorded (Record, the Right key, Stop), played, the first row's first column picked,
# played again; the scene window's title bar clicked, then Ctrl+W closes the editor, which held
# the commands: nothing is asked, the scene is seen where the editor was, and the bar is a scene's
# again.
brings "100 300 300 200" "the scene window" menu 98 47
brings "99 87 202 276" "the walk-through editor" menu 330 377
click 135 322
key Right
click 135 322
step="the first play"
play_walk 99 87 "$golden/editor-last-frame.png" "$golden/editor-last-frame.png"
click 117 118
step="the play from the first frame"
play_walk 99 87 "$golden/editor-first-frame.png" "$golden/editor-last-frame.png"
click 600 63
key ctrl+w
shows 99 87 627 276 editor-closed.png 400 8
shows 0 0 1024 20 bar-with-scene.png
# Quit, by its key: the changed scene's question, answered with Return (Save), its Save dialog,
# then the program ends.
key ctrl+q
shows 288 208 448 178 quit-question.png
key Return
write_as walk.3dmf
step="the quit"
ended "step $step: velmora did not quit once the scene was saved"
wait "$pid" || fail "velmora exited with $?"
