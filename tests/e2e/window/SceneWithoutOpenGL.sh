#!/bin/sh
# A scene opened in the real window where EGL finds no OpenGL driver (its vendor list points
# nowhere): the user sees why in the "QD3D Error" message box over the scene window, Return
# answers it, and drawing the scene again (Views: Wireframe) does not bring it back. On a virtual
# X display of its own whose screen is WORK/Xvfb_screen0 (Xvfb -fbdir WORK).
#   sh SceneWithoutOpenGL.sh VELMORA SCRIPTTEST FOLDER WORK
# FOLDER holds the scene shadow-site.3dmf.
set -u
velmora=$1 scripttest=$2 folder=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)
golden=$here/golden
cp "$folder/shadow-site.3dmf" "$work/" || exit 1
cd "$work" || exit 1
__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json "$velmora" --size 1024x768 shadow-site.3dmf >velmora.log 2>&1 &
pid=$!
. "$here/../shell/WindowSession.sh"
step=0
area="0 0 1024 768"
# The pointer is moved off the window once the window is there: the display's first move before
# it is lost.
window_came
away
start_session "$golden/without-opengl.png"
step=1
key Return
menu 330 163                     # Views: Wireframe
away
expect_area step-1.png "$golden/without-opengl-answered.png"
end_session
exit 0
