// The 16 colours of the screen, which the plot viewer's pens take too: plain data that
// both the screen core and the viewer include, without the one linking the other.
#pragma once

#include <cstdint>

// RGB of the 16 colour indices (0 black, 1 blue, ..., 8 dark grey, ..., 15 white).
struct PaletteEntry {
    uint8_t r, g, b;
};
extern const PaletteEntry screen_palette[16];
