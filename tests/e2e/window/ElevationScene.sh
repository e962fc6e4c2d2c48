#!/bin/sh
# A scene window made from a native document's South elevation (elevation_scene.vls): its ground
# has the ground's colour from the start.
#   sh ElevationScene.sh VELMORA SCRIPTTEST FOLDER WORK headless
#       the script without a screen: its compare lines check the goldens.
#   sh ElevationScene.sh VELMORA SCRIPTTEST FOLDER WORK
#       the same steps in the real window, on a virtual X display of its own whose screen is
#       WORK/Xvfb_screen0, as a user takes them with xdotool: the screen must show each golden in
#       turn.
# FOLDER is this script's folder. The pictures each step took are kept in WORK.
set -u
velmora=$1 scripttest=$2 here=$3 work=$4 mode=${5:-window}
golden=$here/golden
. "$here/TexturedHouse.sh"

if [ "$mode" = headless ]; then
  . "$here/../shell/WindowSession.sh"
  run_steps "$here/elevation_scene.vls"
  exit 0
fi

start_window
. "$here/../shell/WindowSession.sh"
area="0 0 1024 768"
away
start_session "$golden/opened.png"
menu 330 101                     # Views: South Elevation
menu 330 199                     # Views: Shaded
menu 517 47                      # Windows: New 3D Scene Window
area="71 37 689 572"             # the scene window with its frame
expect_step "$golden/elevation-scene.png" 400 200 8
end_session
exit 0
