#!/bin/sh
# Alerts that say why, in the real window on a virtual X display (run with -fbdir WORK, so
# that the X server's screen is the file WORK/Xvfb_screen0; the mouse and keys driven by xdotool),
# where a run without a screen answers them unseen (../notices/alert_texts.py and
# ../walkthru/walkthrough_movie.py check their words): the material preference file's line refused
# with its field and value, shown as the program starts, a drawing import's notice of the layers
# that went to the first phase, and the Group command's refusal of a group nested past the bound;
# then, in a second session, Views > Working View after a saved view giving back the picture the
# document opened with, Make Walkthrough Movie… on a document whose views are ticked in Saved
# Views… only, and a recording of a scene that leaves perspective for the plan. The files are
# the same cases' (alert_texts.py --files, walkthrough_movie.py --files). Each alert must show its
# golden, every pixel; the screens are kept in WORK.
# sh NoticesInWindow.sh VELMORA SCRIPTTEST WINDOW_DIR WORK
set -u
velmora=$1 scripttest=$2 here=$3 work=$4
cd "$work" || exit 1
for case in material_unit layers_past_phases groups_too_deep; do
  python3 "$here/../notices/alert_texts.py" --files "$case" "$work" || exit 1
done
python3 "$here/../walkthru/walkthrough_movie.py" --files "$work" || exit 1
export XDG_CONFIG_HOME="$work/config"
pid=
step=0
. "$here/../shell/WindowSession.sh"

"$velmora" --size 1024x768 >velmora.log 2>&1 &
pid=$!
window_came
# Alert 4012 over the start-up screen.
area="288 208 448 178"
expect_step "$here/golden/material-prefs-refused.png" 0
key Return
area="0 0 1024 768"
settle
brings_file_dialog "the Import dialog" menu 99 189   # File: Import DWG/DXF…
xdo type --delay 50 layers.dxf
key Return
# The import's notice, over the document.
area="278 195 468 218"
expect_step "$here/golden/layers-notice.png" 0
key Return
# A document of groups as deep as a document keeps them, all grouped once more: the refusal names
# the bound.
area="0 0 1024 768"
brings_file_dialog "the Open dialog" key ctrl+o   # File: Open…
xdo type --delay 50 nested.vl
key Return
# The document reads the material preference file too, and hears of its refused line again.
area="288 208 448 178"
expect_step "$here/golden/material-prefs-refused.png" 0
key Return
area="0 0 1024 768"
settle
key ctrl+a                       # Edit: Select All
key ctrl+g                       # Objects: Group
area="308 228 408 118"
expect_step "$here/golden/group-refused.png" 0
key Return
end_session

# Without the refused preference line: a document with the saved views "Corner" and "Garden".
export XDG_CONFIG_HOME="$work/config-views"
mkdir -p "$XDG_CONFIG_HOME"
"$velmora" --size 1024x768 house_views.vl >velmora-views.log 2>&1 &
pid=$!
window_came
# The view pane as the document opened; a saved view, then Views > Working View brings that
# picture back.
area="66 44 668 510"
expect_step "$here/golden/house-views-opened.png" 0
menu 330 439                     # Views: Corner
away
until_changed "$here/golden/house-views-opened.png" "Views > Corner left the picture as it opened"
menu 330 421                     # Views: Working View
expect_step "$here/golden/house-views-opened.png" 0
area="0 0 1024 768"
settle
# Views: Saved Views…, at the top right
brings "786 60 150 60" "the Saved Views window" menu 330 360
click 798 86                     # the ticks of "Corner" and "Garden"
click 798 102
menu 330 396                     # Views: Make Walkthrough Movie…
area="298 221 428 138"
# The alert, where the movie's save dialog would have come: nothing can be written.
expect_step "$here/golden/walkthrough-without-frames.png" 0
key Return
# A scene of it in perspective: Record, a step, then Views > Plan ends the recording.
area="0 0 1024 768"
brings "100 300 300 200" "the scene window" menu 517 47   # Windows: New 3D Scene Window
# Views: Walkthrough…, its content at 100, 100
brings "99 87 202 276" "the walk-through editor" menu 330 378
click 135 322                    # Record
key Up
menu 330 30                      # Views: Plan
area="298 221 428 138"
expect_step "$here/golden/record-ended-in-parallel-view.png" 0
key Return
area="100 100 200 262"           # the editor: Record again, two frames
expect_step "$here/golden/record-ended-in-parallel-view-editor.png" 0
end_session
exit 0
