// The window's icon: a square of RGB pixels, row by row, that the program links in (made
// at build time from its own picture, app/tools/make_icons.cpp). The window backend sets
// it on the window, where X11 shows it (_NET_WM_ICON).
#pragma once

#include <cstdint>

struct WindowIcon {
    int size;            // pixels a side
    const uint8_t* rgb;  // size * size * 3 bytes
};

extern const WindowIcon window_icon;
