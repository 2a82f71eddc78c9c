// The 8 x 8-pixel screen font: the 256 characters of code page 437 in code-page order,
// eight rows from the top, bit 7 the leftmost pixel. Generated at build time.
#pragma once

#include <cstdint>

extern const uint8_t font8x8[256][8];
