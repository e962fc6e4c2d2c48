#!/bin/sh
# Walk-through movies in the real window, on a virtual X display of its own whose screen is
# WORK/Xvfb_screen0 (Xvfb -fbdir WORK), after the windows a user opened, zoomed, grew and closed
# before: the program started large (1260 by 880) without a document, its "Untitled" window grown
# with its zoom box, then File > Open… of a document whose ticked saved views are a perspective,
# the plan and an axonometric view (walkthrough_movie.py --files), and Views > Make Walkthrough
# Movie… twice; then a movie after each of: the document's window made smaller with its grow
# box; a second view window in front; a scene window made and the document's window brought in
# front of it again; every window of the document closed and the document opened again; and
# last the views as PICT files instead of a movie. Every frame and every picture file must be the
# view it names as the window shows it afterwards (walkthrough_movie.py --frames: ink likeness of
# 0.9 or more), not the view the window showed before. And the first window, brought in front
# while the second shows the plan and drawn again, must show its own view, pixel for pixel. The
# screens, the movies' frames and the picture files are kept in WORK.
#   sh WalkthroughMovieInWindow.sh VELMORA SCRIPTTEST FOLDER WORK
# FOLDER is this script's folder.
set -u
velmora=$1 scripttest=$2 here=$3 work=$4
movies=$here/../walkthru/walkthrough_movie.py
cd "$work" || exit 1
python3 "$movies" --files "$work" || exit 1
export XDG_CONFIG_HOME="$work/config"
pid=
step=0
status=0
. "$here/../shell/WindowSession.sh"

"$velmora" --size 1260x880 >velmora.log 2>&1 &
pid=$!
window_came
area="0 0 1260 880"
settle
grab untitled.png
click 738 31                      # the zoom box of "Untitled"
away
until_changed untitled.png "the zoom box left the window as it was"
# File: Open… of the document; it opens in front, its own size.
open_document() {
  step=$((step + 1))
  brings_file_dialog "the Open dialog" key ctrl+o
  xdo type --delay 50 house_walk.vl
  brings_file_dialog "the document" key Return
}
open_document

# The movie as a user makes it: the options as they come, the file named in the save dialog.
movie() {
  step=$((step + 1))
  menu 330 396                    # Views: Make Walkthrough Movie…
  key Return                      # the options: a movie
  write_as "$1"
  alive
}
# Each ticked view as the front window shows it, kept as NAME-VIEW.png; the movies and picture
# files to compare with them are noted with the place of the front window's pane.
#   views NAME LEFT TOP SOURCE...
views() {
  name=$1 left=$2 top=$3
  shift 3
  for view in 439:corner 475:top 493:axo; do   # Views: Corner, Top, Axo
    step=$((step + 1))
    brings "$((left + 100)) $((top + 100)) 300 200" "Views > ${view##*:}" menu 330 "${view%%:*}"
    grab "$name-${view##*:}.png"
  done
  for source in "$@"; do
    echo "$source $left $top $name-corner.png $name-top.png $name-axo.png" >>compare.txt
  done
}
: >compare.txt

movie walk1.mov
movie walk2.mov
views opened 73 59 walk1.mov walk2.mov

drag 751 600 651 520              # the document window's grow box
movie grown.mov
views grown 73 59 grown.mov
area="73 59 570 432"              # the document window's pane, in the axonometric view
grab grown-pane.png
area="0 0 1260 880"

menu 517 29                       # Windows: New View Window
movie second.mov
views second 81 75 second.mov
# The second window shows the plan; the first, brought in front by its title bar, shows its own
# view, also when drawn again with nothing changed (Settings: Show Grid, twice).
menu 330 475                      # Views: Top
brings "73 59 570 432" "the first window in front" click 300 47
brings "73 59 570 432" "the grid" menu 200 47
menu 200 47
step=$((step + 1))
away
area="73 59 570 432"
tries=0
until grab first-pane.png && same first-pane.png grown-pane.png 0; do
  tries=$((tries + 1))
  if [ "$tries" -ge 200 ]; then
    echo "step $step: the first window does not show its own view (see $PWD/first-pane.png):" \
      "$(cat same.log)"
    status=1
    break
  fi
  alive
  sleep 0.3
done
area="0 0 1260 880"

menu 517 47                       # Windows: New 3D Scene Window
menu 517 109                      # Windows: house_walk.vl - Existing, in front of the scene
movie scene.mov
views scene 73 59 scene.mov

key ctrl+w                        # File: Close, the document's view windows
step=$((step + 1))
# and its scene, which asks it
brings "300 220 200 60" "the question whether to save the document" key ctrl+w
click 599 357                     # Don't Save
open_document
movie reopened.mov
step=$((step + 1))
brings "520 405 120 40" "the movie's options" menu 330 396   # Views: Make Walkthrough Movie…
click 498 412                     # PICT files on
click 498 440                     # the movie off
key Return
key ctrl+a                        # the picture files' name
xdo type --delay 50 pict
key Return
written pict.4                    # the working view (1) is not ticked: pict.2 to pict.4
views reopened 65 43 reopened.mov pict
end_session

while read -r source left top pictures; do
  # shellcheck disable=SC2086 # the pictures are words on purpose
  python3 "$movies" --frames "$source" "$left" "$top" $pictures </dev/null || status=1
done <compare.txt
exit $status
