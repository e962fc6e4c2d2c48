"""Another program's window that takes the keys and closes, on an X display without a window
manager: a window of its own is shown and given the keys as such a program gives them to its window
(the keys go to nobody once it is gone), then it closes. The run ends 0 once the server says the
keys go to nobody, 1 otherwise, saying what it saw. Xlib is reached through ctypes.

  python3 KeysTakenAway.py"""
import ctypes
import sys
import time

NONE, REVERT_TO_NONE, CURRENT_TIME = 0, 0, 0

x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XCreateSimpleWindow.restype = ctypes.c_ulong
x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
x.XMapRaised.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
x.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int)]
x.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]


def focus(display):
    """The window the keys go to now."""
    window, revert = ctypes.c_ulong(), ctypes.c_int()
    x.XGetInputFocus(display, ctypes.byref(window), ctypes.byref(revert))
    return window.value


# A window not shown yet refuses the keys with an error, which Xlib's own handler would end the run
# for: errors are passed over, and the keys asked for again.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
passed_over = ERROR_HANDLER(lambda display, error: 0)
x.XSetErrorHandler(passed_over)

display = x.XOpenDisplay(None)
if not display:
    sys.exit("the X display cannot be opened")
# Off the program's window, so that nothing of it is covered.
window = x.XCreateSimpleWindow(display, x.XDefaultRootWindow(display), 1100, 900, 100, 60, 0, 0, 0)
x.XMapRaised(display, window)
x.XSync(display, 0)
# A window is given the keys only once it is shown: asked again until the server takes it.
deadline = time.monotonic() + 30
while focus(display) != window:
    if time.monotonic() > deadline:
        sys.exit(f"the window of its own never had the keys (they go to {focus(display):#x})")
    x.XSetInputFocus(display, window, REVERT_TO_NONE, CURRENT_TIME)
    x.XSync(display, 0)
    time.sleep(0.05)
x.XDestroyWindow(display, window)
x.XSync(display, 0)
left = focus(display)
x.XCloseDisplay(display)
if left != NONE:
    sys.exit(f"the keys went to {left:#x}, not to nobody, once the window closed")
