#!/bin/sh
# A save through a link another user planted, in the real window on a virtual X display (run with
# -fbdir WORK; the mouse and keys driven by xdotool): the program runs in a folder others may write
# in (mode 1777), where a link owned by nobody stands at the name plan.vl and leads to a file of the
# user's; File > Save As… plan.vl fails with one alert that names the file and says that such a
# link is not followed (its golden, every pixel), and the file the link names stays as it was, as
# ../files/planted_links.py checks every writer without a screen. Then Save As… onto a file marked
# immutable: one alert that names it and says so (its golden). Skipped (77) when not root, who
# alone can make a link another user owns.
# sh LinkRefusedInWindow.sh VELMORA SCRIPTTEST WINDOW_DIR WORK
set -u
velmora=$1 scripttest=$2 here=$3 work=$4
cd "$work" || exit 1
[ "$(id -u)" = 0 ] || { echo "a link another user owns is made as root"; exit 77; }
pid=
step=0
. "$here/../shell/WindowSession.sh"

mkdir -m 1777 shared && chmod 1777 shared || exit 1
cp "$here/../exchange/model.vl" shared/ || exit 1
echo "the victim" >victim.txt
ln -s "$work/victim.txt" shared/plan.vl && chown -h nobody shared/plan.vl || exit 1
(cd shared && exec "$velmora" --size 1024x768 model.vl) >velmora.log 2>&1 &
pid=$!
window_came
# File > Save As… NAME onto the file there, and the alert 4020 over the document, its golden GOLDEN.
#   refused_save NAME GOLDEN
refused_save() {
  area="0 0 1024 768"
  settle
  brings_file_dialog "the Save dialog" menu 99 128   # File: Save As…
  key ctrl+a
  xdo type --delay 50 "$1"
  key Return
  key Return                     # the name is taken: Replace
  area="288 208 448 178"
  expect_step "$2" 0
  key Return
}
refused_save plan.vl "$here/golden/link-refused.png"
[ "$(cat victim.txt)" = "the victim" ] || fail "the file the link names was written"
[ -L shared/plan.vl ] || fail "the link was replaced"
# A file marked immutable at the name: one alert naming it and why, the file as it was (every
# writer without a screen: ../files/unreplaceable_files.py). Where no file can be marked, skipped.
echo "kept" >shared/kept.vl
if chattr +i shared/kept.vl 2>/dev/null; then
  trap 'chattr -i "$work/shared/kept.vl"' EXIT
  refused_save kept.vl "$here/golden/immutable-refused.png"
  [ "$(cat shared/kept.vl)" = "kept" ] || fail "the immutable file was changed"
else
  echo "no file can be marked immutable here: that step skipped"
fi
end_session
exit 0
