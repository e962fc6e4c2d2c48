#!/bin/sh
# Editing in the real window on a virtual X display (run with -fbdir WORK, so that the X server's
# screen is the file WORK/Xvfb_screen0; the mouse and keys driven by xdotool), each step shown as
# the headless runs show it (../editing/clipboard_pictures.vls, circular_array_crosshair.vls):
# - copy and paste with another program, xclip: the selected block copied in the program reaches
#   xclip as a PNG and a BMP file (read by GraphicsMagick), each the picture the headless run's
#   clipboard holds; a picture xclip copies takes the place of the block on the program's
#   clipboard and then pastes nothing: the document saved before and after Paste holds the same;
# - a circular array's centre: the crosshair follows the mouse, 5 and a put it at height 4, and
#   the click makes the array about it;
# - Object Info follows the document in front (../editing/object_info_follows_front_document.vls).
# The screens are kept in WORK.
# sh EditingUnderXvfb.sh VELMORA SCRIPTTEST EDITING_DIR WORK
set -u
velmora=$1 scripttest=$2 editing=$3 work=$4
cd "$work" || exit 1
cp "$editing/one_block.vl" . || exit 1
pid=
step=0
. "$(dirname "$0")/WindowSession.sh"
# The document window, where the headless runs show it.
area="63 21 689 572"
# Polls the window until it shows the golden GOLDEN of the editing scripts, keeping the last
# picture as FILE.
show_golden() {
  step=$2
  expect_area "$2" "$editing/golden/$1"
}
# The clipboard's data of a type into a file, once the clipboard offers that type (up to a minute).
paste_type() {
  tries=0
  until timeout 10 xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -qx "$1"; do
    tries=$((tries + 1))
    [ "$tries" -ge 200 ] && fail "the clipboard never offered $1"
    sleep 0.3
  done
  timeout 30 xclip -selection clipboard -t "$1" -o >"$2" || fail "xclip could not paste $1"
}

# A session of its own on the document as the file has it, its block selected.
start() {
  "$velmora" --size 1024x768 one_block.vl >"velmora-$1.log" 2>&1 &
  pid=$!
  window_came
  step="start-$1.png"
  expect_area "start-$1.png" "$editing/golden/clipboard-block-selected.png" 20000 400
  sleep 1
  xdo key ctrl+a
  show_golden clipboard-block-selected.png "selected-$1.png"
}
# File: Save As… into the file NAME.
save_as() {
  brings_file_dialog "the Save dialog" menu 99 127
  write_as "$1"
}

start clipboard

xdo key ctrl+c
paste_type image/png copied.png
same copied.png "$editing/golden/clipboard-block-copied.png" 0 || fail "the PNG pasted differs from the picture copied"
paste_type image/bmp copied.bmp
gm convert copied.bmp copied-bmp.png || fail "GraphicsMagick cannot read the BMP pasted"
same copied-bmp.png "$editing/golden/clipboard-block-copied.png" 0 || fail "the BMP pasted differs from the picture copied"

# A picture another program copies (xclip serves it until the clipboard is taken from it). Had it
# not reached the program's clipboard, Paste would paste the block copied before.
xclip -selection clipboard -t image/png -i "$editing/picture-colours.png" || fail "xclip cannot copy the picture"
save_as before.vl
key ctrl+v
save_as after.vl
sed 2d before.vl >before.txt
sed 2d after.vl >after.txt
cmp -s before.txt after.txt || fail "Paste changed the document after another program copied a picture"
end_session

start array
# Edit: Circular Array…, as a user picks it: press on the title, move onto the item, let go; its
# dialog is seen before anything is typed into it, and seen gone before the mouse moves on.
menu 141 189
area="351 208 322 182"
step=array-dialog.png
away
expect_area array-dialog.png "$editing/golden/circular-array-dialog.png" 0
xdo type --delay 50 4
xdo key Tab
xdo type --delay 50 90
xdo key Tab
xdo type --delay 50 0
settle
grab array-filled.png
xdo key Return
until_changed array-filled.png "the Circular Array dialog never closed"
area="63 21 689 572"
xdo mousemove --sync 500 300
show_golden circular-centre-follows.png follows.png
xdo key 5
sleep 0.3
xdo key a
show_golden circular-centre-raised.png raised.png
xdo mousemove --sync 560 420
show_golden circular-centre-moved.png moved.png
xdo click 1
show_golden circular-array-made.png made.png
end_session

# Object Info with the site's outline selected, with the other document, where nothing is
# selected, in front, and with the site in front again.
cp "$editing/site.vl" . || fail "no site.vl"
"$velmora" --size 1024x768 site.vl one_block.vl >velmora-info.log 2>&1 &
pid=$!
window_came
area="786 27 152 227"
step=start-info.png
expect_area start-info.png "$editing/golden/object-info-nothing-selected.png" 400 400
menu 517 109                     # Windows: site.vl - Site
key ctrl+a
show_golden object-info-site-outline.png info-site.png
menu 517 91                      # Windows: one_block.vl - Walls
show_golden object-info-nothing-selected.png info-block.png
menu 517 109                     # Windows: site.vl - Site
show_golden object-info-site-outline.png info-site-again.png
end_session
exit 0
