// Shared types of the program and the plotting library.
#pragma once

#include <cstdint>

#include "platform/base/extended.h"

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
