#!/bin/sh
# The real window shows what the program draws when it draws it, and only that: each step of an
# orbit drag in a scene window made from textured_house.vl, and of the eye tool's drag in the
# document's own view, reaches the screen in a present that carries the changed pane (and is not
# the whole screen), and a window at rest presents nothing for a second. Counted in the presents
# the backend logs (VELMORA_PRESENT_LOG), not timed.
#   sh PresentsUnderXvfb.sh VELMORA SCRIPTTEST FOLDER WORK      (on an X display of its own)
# The pictures each step took are kept in WORK.
set -u
velmora=$1 scripttest=$2 here=$3 work=$4
golden=$here/golden
mkdir -p "$work/config/velmora/Textures" || exit 1
cp "$here/checker-brick.png" "$work/config/velmora/Textures/" || exit 1
cp "$here/textured_house.vl" "$work/" || exit 1
cd "$work" || exit 1
export XDG_CONFIG_HOME="$work/config"
log=$work/presents.log
VELMORA_PRESENT_LOG=$log "$velmora" --size 1024x768 textured_house.vl >velmora.log 2>&1 &
pid=$!
step=0
. "$here/../shell/WindowSession.sh"
# The scene window with its frame, and its pane (left, top, width, height).
scene="71 37 689 572"
pane_left=72 pane_top=58 pane_width=672 pane_height=535

presents() { if [ -f "$log" ]; then wc -l <"$log" | tr -d ' '; else echo 0; fi; }
# Waits until a press has shown what it shows: no present for half a second.
rest_after_press() {
  tries=0
  count=$(presents)
  while sleep 0.5 && [ "$(presents)" -ne "$count" ]; do
    count=$(presents)
    tries=$((tries + 1))
    [ "$tries" -ge 120 ] && fail "the window never came to rest after the press in $1"
  done
}
# With the button held, moves the mouse along the row V through the columns X..., a step at a
# time: each step's picture must be presented with the whole pane before the next step is taken,
# and the pane (the area) must change; each is kept as NAME-N.png, and NAME-0.png is the pane
# before the first step.
#   drag_steps NAME V X...
drag_steps() {
  name=$1 v=$2
  shift 2
  grab "$name-0.png" || fail "no picture of the pane before the drag ($name)"
  i=0
  for x in "$@"; do
    step=$((step + 1))
    i=$((i + 1))
    n=$(presents)
    xdo mousemove --sync "$x" "$v"
    tries=0
    until pane_presented_after "$n"; do
      tries=$((tries + 1))
      [ "$tries" -ge 600 ] && fail "step $step: the drag's step to $x was never presented (see $log)"
      alive
      sleep 0.1
    done
    grab "$name-$i.png" || fail "step $step: no picture of the pane"
    ! same "$name-$i.png" "$name-$((i - 1)).png" 0 || fail "step $step: the screen's pane did not change (see $work/$name-$i.png)"
  done
}
# Whether a present after the first N of the log carries the whole pane (with whole_pane=1), or
# any of it (whole_pane=0: a step that shows only what changed in the pane).
whole_pane=1
pane_presented_after() {
  tail -n +"$(($1 + 1))" "$log" | awk -v l="$pane_left" -v t="$pane_top" -v r="$((pane_left + pane_width))" \
    -v b="$((pane_top + pane_height))" -v whole="$whole_pane" '
    { for (i = 3; i + 3 <= NF; i += 4) {
        holds = $i <= l && $(i + 1) <= t && $i + $(i + 2) >= r && $(i + 1) + $(i + 3) >= b
        meets = $i < r && $(i + 1) < b && $i + $(i + 2) > l && $(i + 1) + $(i + 3) > t
        if (whole ? holds : meets) found = 1
      } }
    END { exit !found }'
}

area="0 0 1024 768"
away
start_session "$golden/opened.png"
[ "$(presents)" -gt 0 ] || fail "the window shows its screen, but the backend logged no present in $log"
area=$scene
menu 517 47                      # Windows: New 3D Scene Window
expect_step "$golden/translated.png" 400 200 8
menu 584 47                      # Scene: Frame Model
expect_step "$golden/shaded.png" 400 200 8
settle

# At rest: a second in which the program presents nothing.
step=$((step + 1))
before=$(presents)
sleep 1
alive
after=$(presents)
[ "$after" -eq "$before" ] || fail "step $step: the window at rest presented $((after - before)) times in a second:
$(tail -n "$((after - before))" "$log")"

# The orbit drag of SceneWindow.sh on the framed model, a step at a time: each step's picture is
# presented before the next step is taken, and shows a pane changed from the step before.
xdo mousemove --sync 300 450 mousedown 1
# What the press itself shows comes before the first step.
rest_after_press "the scene"
area="$pane_left $pane_top $pane_width $pane_height"
first=$(presents)
drag_steps drag 450 310 320 330 340 350 360 370 380 390 400 410 420
xdo mouseup 1
tail -n +"$((first + 1))" "$log" | awk '$3 == 0 && $4 == 0 && $5 == 1024 && $6 == 768 { exit 1 }' ||
  fail "the drag presented the whole screen: $(tail -n +"$((first + 1))" "$log")"
area=$scene
expect_step "$golden/orbited.png" 400 200 8

# The eye tool's drag in the document's own view, shaded, which drags in wire frames: each step's
# picture is presented before the next step is taken (after the first, only the part of the pane
# where the wire frames of this step or the last lie), and shows a pane changed from the step
# before; once let go the view is shaded again, as a fresh drawing of it.
pane_left=65 pane_top=43 pane_width=670 pane_height=512
whole_pane=0
area="$pane_left $pane_top $pane_width $pane_height"
click 200 28                     # the document's title bar: its window in front
click 17 292                     # Tools: the eye
brings "$area" "the view drawn shaded" menu 330 200   # Views: Shaded
xdo mousemove --sync 250 300 mousedown 1
rest_after_press "the document's view"
drag_steps view 300 260 270 280 290 300 310 300 290 280 270 260
# Back where the first step was: the first step copied the whole picture, the last only what
# changed in each step since, and the pane shows the same.
same "view-$i.png" view-1.png 0 || fail "step $step: the drag back to its first step shows another picture (see $work/view-$i.png): $(cat same.log)"
xdo mouseup 1
step=$((step + 1))
away
until_changed "view-$i.png" "the view was not drawn shaded again"
settle
grab released.png || fail "step $step: no picture of the document's pane after the drag"
brings "$area" "the view in wire frames" menu 330 200   # Views: Shaded, off (wire frames)
menu 330 200                     # and on: the view drawn afresh
away
# The drag's last picture is the view drawn afresh.
expect_area redrawn.png released.png 0
end_session
exit 0
