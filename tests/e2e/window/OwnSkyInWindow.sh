#!/bin/sh
# A document whose settings lines give a red sky and a blue ground, opened in the real window on
# a virtual X display and shown shaded: the document's window shows its sky and ground, and so
# does a new view window of it (without a screen, with Revert to Saved and a movie:
# ../document/own_sky_and_ground.py). The screens are kept in WORK.
# sh OwnSkyInWindow.sh VELMORA SCRIPTTEST WINDOW_DIR WORK
set -u
velmora=$1 scripttest=$2 here=$3 work=$4
cd "$work" || exit 1
sed -e 's/^GroundColor: .*/GroundColor: 0  0  65535/' -e 's/^SkyColor: .*/SkyColor: 65535  0  0/' \
  "$here/../walkthru/house.vl" >sky.vl || exit 1
pid=
step=0
. "$here/../shell/WindowSession.sh"

start_on sky.vl
menu 330 199                     # Views: Shaded
# A strip of the sky and one of the ground in the document's window.
area="200 50 200 16"
expect_step "$here/golden/own-sky-red.png" 0
area="200 500 200 16"
expect_step "$here/golden/own-ground-blue.png" 0
area="0 0 1024 768"
menu 517 29                      # Windows: New View Window, in the document's display
area="200 66 200 16"
expect_step "$here/golden/own-sky-red.png" 0
area="200 500 200 16"
expect_step "$here/golden/own-ground-blue.png" 0
end_session
exit 0
