#!/bin/sh
# A writing onto a full disk in the real window on a virtual X display (run with -fbdir WORK; the
# mouse and keys driven by xdotool): the program runs in a folder that is a small file system of
# its own (a tmpfs in a mount namespace of its own) filled to its last byte, and File > Export
# DWG/DXF… into it fails with one alert that names the file and says the disk is full (its
# golden, every pixel), as ../files/full_disk.py checks the words of every writer without a
# screen. Skipped (77) where no file system can be mounted.
# sh FullDiskInWindow.sh VELMORA SCRIPTTEST WINDOW_DIR WORK
set -u
velmora=$1 scripttest=$2 here=$3 work=$4
cd "$work" || exit 1
export XDG_CONFIG_HOME="$work/config"
pid=
step=0
. "$here/../shell/WindowSession.sh"

namespace="unshare --mount"
[ "$(id -u)" = 0 ] || namespace="unshare --mount --map-root-user"
mkdir -p full
$namespace sh -c 'mount -t tmpfs -o size=4k full full' 2>/dev/null || { echo "no file system can be mounted here"; exit 77; }
# The document goes in first, then a file that takes every byte left.
$namespace sh -c 'mount -t tmpfs -o size=64k,nr_inodes=64 full full && cp "$1" full/ &&
  { head -c 1M /dev/zero >full/filler 2>/dev/null; cd full && exec "$0" --size 1024x768 model.vl; }' \
  "$velmora" "$here/../exchange/model.vl" >velmora.log 2>&1 &
pid=$!
window_came
area="0 0 1024 768"
settle
brings_file_dialog "the Export dialog" menu 99 223   # File: Export DWG/DXF…
key ctrl+a
xdo type --delay 50 plan.dxf
key Return
# Alert 4020 over the document.
area="288 208 448 178"
expect_step "$here/golden/full-disk.png" 0
key Return
end_session
exit 0
