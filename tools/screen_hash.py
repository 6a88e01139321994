#!/usr/bin/env python3
"""Prints an MD5 of the whole X screen ($DISPLAY), read in strips of rows.

The screenshot of ImageMagick's import holds a server grab for 200 ms and
more on a large screen: every other client, the program being timed among
them, waits for the display server meanwhile. Read here in strips without
a grab, no request keeps the server from another client for more than a
millisecond or two.
"""
import ctypes
import ctypes.util
import hashlib
import sys

STRIP_ROWS = 32
Z_PIXMAP = 2
ALL_PLANES = ctypes.c_ulong(0xFFFFFFFF)


class XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage; the rest is not read here.
    _fields_ = [
        ("width", ctypes.c_int), ("height", ctypes.c_int),
        ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
        ("data", ctypes.POINTER(ctypes.c_char)),
        ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
    ]


def main():
    name = ctypes.util.find_library("X11") or "libX11.so.6"
    x = ctypes.CDLL(name)
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong)] + \
        [ctypes.POINTER(ctypes.c_int)] * 2 + [ctypes.POINTER(ctypes.c_uint)] * 4
    x.XGetImage.restype = ctypes.POINTER(XImage)
    x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                            ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x.XFree.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]

    display = x.XOpenDisplay(None)
    if not display:
        sys.exit("screen_hash: cannot open the display")
    root = x.XDefaultRootWindow(display)
    parent = ctypes.c_ulong()
    px, py = ctypes.c_int(), ctypes.c_int()
    width, height, border, depth = (ctypes.c_uint() for _ in range(4))
    x.XGetGeometry(display, root, ctypes.byref(parent), ctypes.byref(px), ctypes.byref(py),
                   ctypes.byref(width), ctypes.byref(height), ctypes.byref(border),
                   ctypes.byref(depth))
    digest = hashlib.md5()
    for top in range(0, height.value, STRIP_ROWS):
        rows = min(STRIP_ROWS, height.value - top)
        image = x.XGetImage(display, root, 0, top, width.value, rows, ALL_PLANES, Z_PIXMAP)
        if not image:
            sys.exit("screen_hash: the screen could not be read")
        im = image.contents
        digest.update(ctypes.string_at(im.data, im.bytes_per_line * im.height))
        x.XFree(im.data)
        x.XFree(image)
    x.XCloseDisplay(display)
    print(digest.hexdigest())


if __name__ == "__main__":
    main()
