// Cutting segments to the clipping window and drawing them on both devices.
#pragma once

#include <cstdint>

#include "plot/types.h"

// Region code bits: the sides of the rectangle on which a point lies outside.
constexpr uint8_t clip_left = 1;
constexpr uint8_t clip_right = 2;
constexpr uint8_t clip_below = 4;
constexpr uint8_t clip_above = 8;

// A segment that passes within rounding distance of a corner can make an end point
// bounce between the two edge lines there; after this many moves of one end (an ordinary
// end needs at most two) that end is put on the corner.
constexpr int clip_max_moves = 8;

void clip_outcode(Extended x, Extended y, uint8_t& code, WorldRect rect);
void clip_segment(Vec2& p1, Vec2& p2, WorldRect rect, bool& visible);
// True when mapping the ends a and b of a rejected segment could not stop the program, so
// that the mapping, whose results are not used, may be left out.
bool rejected_mapping_is_harmless(Vec2 a, Vec2 b);
// The cut and the mapping of draw_world_line: a and b cut to the clipping window, visible,
// and the device points of the cut ends. mapped is false where a rejected segment's ends,
// whose device points are not used, were not mapped because that could not stop the
// program; otherwise both ends were mapped (plotter points only with the plotter on).
struct CutSegment {
    Vec2 a, b;
    bool visible;
    bool mapped;
    DevPoint sa, pa, sb, pb;  // screen and plotter points of a and b
};
void cut_and_map(Vec2 a, Vec2 b, CutSegment& out);
void draw_world_line(Vec2 a, Vec2 b, int16_t color);
