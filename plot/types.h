// Shared types of the program and the plotting library.
#pragma once

#include <cfloat>
#include <cstdint>

// The reals of this system are 80-bit extended reals with a 64-bit significand.
static_assert(LDBL_MANT_DIG == 64, "long double must be the x87 80-bit extended real");
using Extended = long double;

struct Vec2 {
    Extended x;
    Extended y;
};

struct LineDef {
    Vec2 point;
    Vec2 direction;
};

// A device point in screen pixels or plotter units.
struct DevPoint {
    int16_t x;
    int16_t y;
};

// Corner a is the lower-left corner on both devices (on the screen it has the larger y).
struct DevRect {
    DevPoint a;
    DevPoint b;
};

struct WorldRect {
    Vec2 min;
    Vec2 max;
};

// Screen: device y = off_y - world y * scale_y; plotter: device y = world y * scale_y + off_y.
struct DevTransform {
    Extended off_x;
    Extended off_y;
    Extended scale_x;
    Extended scale_y;
};
