#!/bin/sh
# The shadow plug-in's control panel over the test site in the real window, on a virtual X display
# of its own whose screen is WORK/Xvfb_screen0 (Xvfb -fbdir WORK), taken through the steps of
# ../plugins/shadow_outlines.vls as a user takes them with xdotool: the panel opened from the
# Views menu's Analysis submenu and moved off the scene window, the shadow outlines switched on and
# calculated by the simple method, then the perimeter lines. The scene window must show that
# script's goldens. In a second
# session, the steps of ../plugins/shadow_panel_dialogs.vls: the panel, left where it opens, must
# show that script's goldens with a study point picked, after the sun scale's dialog is
# cancelled, under the Print dialog, and when its document's window is in front again after
# another's; then the settings dialog's refusal of a longitude past its bound.
#   sh ShadowWindow.sh VELMORA SCRIPTTEST FOLDER WORK
# FOLDER holds the goldens (../plugins); VELMORA_PLUGIN names the build's plug-in file "Umbrascope".
set -u
velmora=$1 scripttest=$2 golden=$3 work=$4
mkdir -p "$work/config" "$work/data/VL Plug-ins" || exit 1
cp "${VELMORA_PLUGIN:?the plug-in file}" "$work/data/VL Plug-ins/" || exit 1
cp "$golden/shadow-site.3dmf" "$work/" || exit 1
. "$(dirname "$0")/../shell/WindowSession.sh"
cd "$work" || exit 1
pid=
step=0
# A session of its own on the test site, its control panel open at its place.
start() {
  XDG_CONFIG_HOME="$work/config" VELMORA_DATA_DIR="$work/data" "$velmora" --size 1024x768 shadow-site.3dmf \
    >"velmora-$1.log" 2>&1 &
  pid=$!
  area="0 0 1024 768"
  away
  start_session "$golden/shadow-site-opened.png"
  # Views, Analysis, Shadow Control Panel, which opens at its place.
  brings "159 27 262 280" "the shadow control panel" submenu 330 279 650 279
}

start outlines
drag 290 32 890 432
area="63 21 689 572"
expect_step "$golden/shadow-site-scene.png"
click 771 450                    # Shadow Outlines
click 929 467                    # Simple
expect_step "$golden/shadow-outlines-scene.png"
click 771 501                    # Perimeter Lines
expect_step "$golden/shadow-perimeter-scene.png"
end_session

start dialogs
# The panel as it opens; its pictures must be the goldens exactly.
area="159 27 262 280"
# The pick tool, a point east of the tall block, then its height typed: in shadow from 12:56:44.
click 177 217
click 403 312
click 330 153
key End
key BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
xdo type 0
key Return
expect_step "$golden/shadow-panel-shaded-point.png" 0
click 330 215                    # Settings: the sun scale's dialog, cancelled
key Escape
expect_step "$golden/shadow-panel-sun-scale-cancelled.png" 0
key ctrl+p                       # File: Print…
expect_step "$golden/shadow-panel-under-print.png" 0
key Escape
menu 99 47                       # File: New 3D Scene
menu 517 73                      # Windows: shadow-site.3dmf - 3D
expect_step "$golden/shadow-panel-sun-scale-cancelled.png" 0
# Views, Analysis, Shadow Settings…: a longitude one second past 360 degrees in all is refused
# (../plugins/shadow_settings_longitude.vls), the alert naming the bound.
brings "520 300 140 60" "the settings dialog" submenu 330 279 650 351
click 520 212                    # longitude degrees
key ctrl+a
xdo type 360
click 633 212                    # longitude seconds
key ctrl+a
xdo type 1
click 666 454                    # OK
area="308 228 408 118"
expect_step "$golden/shadow-longitude-refused.png" 0
key Return
key Escape
end_session
exit 0
