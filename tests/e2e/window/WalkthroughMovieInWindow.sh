#!/bin/sh
# Walk-through movies in the real window, on a virtual X display of its own whose screen is
# WORK/Xvfb_screen0 (Xvfb -fbdir WORK), after the windows a user opened and zoomed before: the
# program started large (1260 by 880) without a document, its "Untitled" window grown with its zoom box, then
# File > Open… of a document whose ticked saved views are a perspective, the plan and an
# axonometric view (walkthrough_movie.py --files), and Views > Make Walkthrough Movie… twice.
# Every frame of both movies must be the view it names as the window shows it afterwards
# (walkthrough_movie.py --frames: ink likeness of 0.9 or more), not the view the window showed
# before the movie. The screens and the movies' frames are kept in WORK.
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
key ctrl+o                        # File: Open…
xdotool type --delay 50 house_walk.vl
key Return
away
until_changed untitled.png "the document never opened"
settle

# The movie as a user makes it: the options as they come, the file named in the save dialog.
movie() {
  step=$((step + 1))
  menu 330 396                    # Views: Make Walkthrough Movie…
  key Return                      # the options: a movie
  write_as "$1"
  alive
}
movie walk1.mov
movie walk2.mov

# Each ticked view as the window shows it; the document's pane stands at 73, 59.
view() {
  step=$((step + 1))
  menu 330 "$1"
  away
  settle
  grab "$2"
}
view 439 corner.png               # Views: Corner
view 475 top.png                  # Views: Top
view 493 axo.png                  # Views: Axo
kill "$pid"
wait "$pid" 2>/dev/null

status=0
for name in walk1.mov walk2.mov; do
  python3 "$movies" --frames "$name" 73 59 corner.png top.png axo.png || status=1
done
exit $status
