#!/usr/bin/env python3
"""Input to a window of the X display as a user gives it, through the XTEST
extension, after giving the window the keyboard focus:

  x_input.py WINDOW keys KEY...   presses the keys (X key names such as
                                  "Control_L" or "s") in order and releases
                                  them in reverse order
  x_input.py WINDOW click X Y [N] clicks the left button at X, Y of the window,
                                  N times in a row (once unless given)
  x_input.py WINDOW press X Y     moves the pointer to X, Y of the window and
  x_input.py WINDOW move X Y      presses the left button there, moves it
  x_input.py WINDOW release X Y   there, or moves and releases the button
                                  there: a drag in steps, with the button held
                                  between them
"""
import ctypes
import sys

x11 = ctypes.CDLL("libX11.so.6")
xtest = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XRaiseWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                      ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                      ctypes.POINTER(ctypes.c_ulong)]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtest.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtest.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

REVERT_TO_PARENT = 2


def keys(display, names):
    codes = [x11.XKeysymToKeycode(display, x11.XStringToKeysym(name.encode())) for name in names]
    if not codes or 0 in codes:
        sys.exit("unknown key in " + " ".join(names))
    for code in codes:
        xtest.XTestFakeKeyEvent(display, code, 1, 0)
    for code in reversed(codes):
        xtest.XTestFakeKeyEvent(display, code, 0, 0)


def move(display, window, x, y):
    screen_x, screen_y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
    x11.XTranslateCoordinates(display, window, x11.XDefaultRootWindow(display), x, y,
                              ctypes.byref(screen_x), ctypes.byref(screen_y), ctypes.byref(child))
    xtest.XTestFakeMotionEvent(display, -1, screen_x.value, screen_y.value, 0)


def click(display, window, x, y, times):
    move(display, window, x, y)
    for _ in range(times):
        xtest.XTestFakeButtonEvent(display, 1, 1, 0)
        xtest.XTestFakeButtonEvent(display, 1, 0, 0)


display = x11.XOpenDisplay(None)
if not display:
    sys.exit("no X display")
window = int(sys.argv[1], 0)
x11.XRaiseWindow(display, window)
x11.XSetInputFocus(display, window, REVERT_TO_PARENT, 0)
x11.XSync(display, 0)
if sys.argv[2] == "keys":
    keys(display, sys.argv[3:])
elif sys.argv[2] == "click":
    click(display, window, int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]) if len(sys.argv) > 5 else 1)
elif sys.argv[2] in ("press", "move", "release"):
    move(display, window, int(sys.argv[3]), int(sys.argv[4]))
    if sys.argv[2] != "move":
        xtest.XTestFakeButtonEvent(display, 1, 1 if sys.argv[2] == "press" else 0, 0)
else:
    sys.exit("unknown input " + sys.argv[2])
x11.XSync(display, 0)
x11.XCloseDisplay(display)
