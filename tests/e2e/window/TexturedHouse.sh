#!/bin/sh
# What the scripts of the textured house share, sourced once velmora, here (their folder), work
# and mode are set: the house and its brick picture in the working folder and in its
# configuration folder, which becomes the program's, with the working folder the current one;
# `run_steps SCRIPT` runs the script's steps without a screen and fails with its log when they do
# not hold; `start_window` starts the program on the house in the real window (pid) for a session
# of ../shell/WindowSession.sh.
mkdir -p "$work/config/velmora/Textures" || exit 1
cp "$here/checker-brick.png" "$work/config/velmora/Textures/" || exit 1
cp "$here/textured_house.vl" "$work/" || exit 1
cd "$work" || exit 1
export XDG_CONFIG_HOME="$work/config"
pid=
step=0

run_steps() {
  "$velmora" --headless "$1" textured_house.vl >velmora.log 2>&1 ||
    fail "the steps without a screen did not hold:
$(cat velmora.log)"
}

start_window() {
  [ "$mode" = window ] || { echo "no such mode: $mode" >&2; exit 2; }
  "$velmora" --size 1024x768 textured_house.vl >velmora.log 2>&1 &
  pid=$!
}
