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

// The closed path round a rectangle, the way both devices draw it: from corner a along
// its y to b's x, up to b, back along b's y and down to a.
struct RectPath {
    DevPoint corners[5];
};

inline RectPath rect_path(DevRect r) { return {{r.a, {r.b.x, r.a.y}, r.b, {r.a.x, r.b.y}, r.a}}; }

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
