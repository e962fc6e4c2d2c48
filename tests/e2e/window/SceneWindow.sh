#!/bin/sh
# A scene window made from a native document with a textured and an untextured material
# (textured_house.vl, its brick picture in the configuration's Textures folder), driven through
# the steps of scene_window.vls: translated, framed, wireframe, shaded, orbited with the mouse,
# axonometric and perspective, exported as BMP and PNG, printed, and a walk-through recorded with
# the arrow keys and played. FOLDER is this script's folder; the printed page is read with the
# pdftoppm that PDFTOPPM names (by default the one on the path), which must be there.
#   sh SceneWindow.sh VELMORA SCRIPTTEST FOLDER WORK headless [offscreen]
#       the script without a screen: its compare lines check the goldens; the printed page
#       must be golden/print.png; the saved scene opened where EGL finds no OpenGL
#       driver must be reported once, with the reason. With "offscreen" (a program that has its window)
#       the scene the script saved is opened in the window under SDL's offscreen video driver
#       with --snapshot-after: the program must end normally and its snapshot be the screen a
#       run without a screen shows of that file (scene_reopened.vls).
#   sh SceneWindow.sh VELMORA SCRIPTTEST FOLDER WORK
#       the same steps in the real window, on a virtual X display of its own whose screen is
#       WORK/Xvfb_screen0 (Xvfb -fbdir WORK), as a user takes them with xdotool: the scene window
#       must show each golden in turn, the exported files (read with GraphicsMagick) the pixels of
#       the pane, the printed page golden/print.png, and Play each key frame's view in turn (the
#       program woken once for each frame, counted in the wake-ups the backend logs), and the
#       first frame applied its view whole after a dialog closed over it; then,
#       in a second session, a walk-through saved, recorded into and saved again when its scene
#       is closed must show all its frames in the editor when the scene is opened again.
# The pictures each step took are kept in WORK.
set -u
velmora=$1 scripttest=$2 here=$3 work=$4 mode=${5:-window}
golden=$here/golden
pdftoppm=${PDFTOPPM:-pdftoppm}
. "$here/TexturedHouse.sh"

# The printed page at 30 pixels an inch must be the golden.
check_print() {
  command -v "$pdftoppm" >/dev/null 2>&1 || fail "pdftoppm ($pdftoppm) is missing: the printed page cannot be read"
  "$pdftoppm" -r 30 -png -singlefile scene.pdf page || fail "scene.pdf cannot be read: $(cat velmora.log)"
  "$scripttest" compare page.png "$golden/print.png" || fail "the printed page is not the scene (see $work/page.png)"
}

if [ "$mode" = headless ]; then
  . "$here/../shell/WindowSession.sh"
  run_steps "$here/scene_window.vls"
  for file in view.png view.bmp scene.pdf textured.3dmf; do
    [ -s "$file" ] || fail "the steps wrote no $file"
  done
  check_print
  # Without OpenGL (EGL finds no driver) the scene cannot be drawn: the program says why, once,
  # however often the pane is drawn.
  printf '%s\n' 'expect front "textured.3dmf - 3D"' 'menu "Views" "Wireframe"' 'menu "Views" "Shaded"' \
    >without-opengl.vls
  __EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json "$velmora" --headless without-opengl.vls textured.3dmf \
    >without-opengl.log 2>&1 || fail "the scene without OpenGL did not open and close:
$(cat without-opengl.log)"
  [ "$(grep -c '^The 3D scene cannot be drawn: ' without-opengl.log)" = 1 ] ||
    fail "without OpenGL the program did not say once why the scene cannot be drawn:
$(cat without-opengl.log)"
  [ "${6:-}" = offscreen ] || exit 0
  # What the saved scene shows without a screen, and in the window of SDL's offscreen driver.
  "$velmora" --headless "$here/scene_reopened.vls" textured.3dmf >reopened.log 2>&1 ||
    fail "the saved scene opened without a screen did not show the golden:
$(cat reopened.log)"
  SDL_VIDEODRIVER=offscreen "$velmora" --size 1024x768 --snapshot-after 30 offscreen.png textured.3dmf \
    >offscreen.log 2>&1 || fail "velmora under the offscreen video driver exited with $?:
$(cat offscreen.log)"
  "$scripttest" compare offscreen.png "$golden/reopened.png" ||
    fail "the offscreen window's snapshot is not the scene (see $work/offscreen.png)"
  exit 0
fi

# The backend logs its wake-ups, counted while the walk-through plays.
export VELMORA_WAKE_LOG="$work/wakes.log"
start_window
unset VELMORA_WAKE_LOG
. "$here/../shell/WindowSession.sh"
# The scene window with its frame, and its pane.
scene="71 37 689 572"
pane="72 58 672 535"
# Waits until the scene window shows the golden within the tolerance of the script's compare lines
# (400 pixels, 0.1 %, may differ, each channel by 8).
expect_scene() {
  area=$scene
  expect_step "$golden/$1" 400 200 8
}
# Chooses a view or framing from the menus (X, Y as `menu` takes them) and waits for the golden.
# Each choice sets a state, so choosing it again changes nothing: when the picture has not come
# after about half a minute the choice is made once more, as a user would, since on a loaded
# machine a press sent while the scene is still being drawn can come to nothing.
choose_view() {
  menu "$1" "$2"
  step=$((step + 1))
  area=$scene
  away
  tries=0
  until grab "step-$step.png" && same "step-$step.png" "$golden/$3" 400 8; do
    tries=$((tries + 1))
    if [ "$tries" -eq 50 ]; then
      menu "$1" "$2"
      away
    fi
    [ "$tries" -ge 200 ] && fail "step $step: the window never showed $golden/$3 (see $PWD/step-$step.png): $(cat same.log)"
    alive
    sleep 0.3
  done
}

area="0 0 1024 768"
away
start_session "$golden/opened.png"
area=$scene
menu 517 47                      # Windows: New 3D Scene Window
expect_scene translated.png
choose_view 584 47 shaded.png          # Scene: Frame Model
choose_view 330 163 wireframe.png      # Views: Wireframe
choose_view 330 199 shaded.png         # Views: Shaded
settle
xdo mousemove --sync 300 450 mousedown 1
for x in 310 320 330 340 350 360 370 380 390 400 410 420; do xdo sleep 0.05 mousemove --sync "$x" 450; done
xdo sleep 0.2 mouseup 1
expect_scene orbited.png
choose_view 330 47 axonometric.png     # Views: Axonometric
choose_view 330 65 orbited.png         # Views: Perspective

# Scene: Export Image…, the size dialog's OK, then the file: BMP (the type offered), then PNG
# (chosen in the type pop-up, which opens with BMP under the pointer).
menu 584 521
key Return
write_as view.bmp
menu 584 521
brings_file_dialog "the Export Image dialog's file" key Return
xdo mousemove --sync 480 371 mousedown 1 sleep 0.3 mousemove --sync 400 443 sleep 0.3 mouseup 1
write_as view.png
step=$((step + 1))
away
area=$pane
for format in bmp png; do
  gm convert "view.$format" "view-$format.png" || fail "GraphicsMagick cannot read view.$format"
done
# The pane as the dialogs closed leave it.
expect_area pane.png view-png.png 0
same view-bmp.png pane.png 0 || fail "view.bmp is not what the pane shows (see $work/pane.png)"
area=$scene

# File: Print… by its key, the print dialog's OK, then the file.
key ctrl+p
key Return
write_as scene.pdf
check_print

# The walk-through editor (Views: Walkthrough…), moved off the scene window (its corner at 779,
# 387): Record, the arrow keys, Stop; Options: a base time unit of 20 makes each frame three
# seconds; the first frame; Play.
brings "99 87 202 276" "the walk-through editor" menu 330 377
drag 200 93 880 393
click 815 622
key Left
key Up
click 815 622
brings "$scene" "the Options dialog" click 925 645
xdo type --delay 50 20
key Return
click 797 418
# Play, waited out by what the editor shows: each look while it plays copies the screen when it
# has changed, to be read afterwards (reading a picture takes longer than a frame shows on a busy
# machine); the copies must show the three frames in turn. The program is woken for each frame's
# time, not at every tick of the display between: no more than once a second while it plays.
# shellcheck disable=SC2317 # called by play_walk
keep_screen() {
  if [ -z "$woken" ]; then
    woken=$(wc -l <wakes.log) since=$(date +%s)
  fi
  cp Xvfb_screen0 play.xwd
  sum=$(cksum <play.xwd)
  [ "$sum" = "$last" ] && return 0
  last=$sum
  mv play.xwd "play-$copies.xwd"
  copies=$((copies + 1))
}
step=$((step + 1))
woken='' last='' copies=0
play_walk 779 387 "$golden/walk-editor-first.png" "$golden/walk-editor-last.png" keep_screen
woken=$(($(wc -l <wakes.log) - woken))
seconds=$(($(date +%s) - since))
echo "playing: $woken wake-ups in $seconds seconds"
[ "$woken" -le 15 ] || [ "$woken" -le "$seconds" ] ||
  fail "step $step: playing three frames of three seconds woke the program $woken times in $seconds seconds (see $work/wakes.log)"
area=$scene
want=0
i=0
while [ "$i" -lt "$copies" ] && [ "$want" -lt 3 ]; do
  # shellcheck disable=SC2086 # the area is four words on purpose
  "$scripttest" grab "play-$i.xwd" $scene "play-$i.png" 2>/dev/null || fail "step $step: no picture of play-$i"
  same "play-$i.png" "$golden/walk-$want.png" 400 8 && want=$((want + 1))
  i=$((i + 1))
done
rm -f play-*.xwd play.xwd
[ "$want" -eq 3 ] || fail "step $step: Play did not show key frame $want after the one before (see $work/play-*.png): $(cat same.log)"
# The first frame applied, then the Options dialog opened over the scene and closed: the pane
# shows that frame whole, not in part the last frame played.
click 797 418
click 925 622
expect_scene walk-0.png
grab applied.png
click 925 645
until_changed applied.png "the Options dialog never opened over the scene"
key Escape
expect_scene walk-0.png
end_session

# Frames recorded into a saved scene's walk-through, the scene closed with Save, are all in the
# editor when the file is opened again (../walkthru/record_asks_before_closing.vls): a new scene,
# two steps recorded, saved as walk.3dmf, one more recorded, closed, opened again.
"$velmora" --size 1024x768 textured_house.vl >velmora-walk.log 2>&1 &
pid=$!
area="0 0 1024 768"
away
start_session "$golden/opened.png"
brings "100 300 300 200" "the scene window" menu 99 47   # File: New 3D Scene
# Views: Walkthrough…, its content at 100, 100: Record at 135 322
brings "99 87 202 276" "the walk-through editor" menu 330 377
click 135 322
key Right
key Right
click 135 322
menu 99 127                      # File: Save As…
write_as walk.3dmf
click 135 322
key Right
click 135 322
key ctrl+w                       # File: Close, and Save, the question's default button
key Return
key ctrl+o                       # File: Open…
xdo type --delay 50 walk.3dmf
key Return
menu 330 377
area="99 87 202 276"
expect_step "$here/../walkthru/golden/recorded-after-save.png" 0
end_session
exit 0
