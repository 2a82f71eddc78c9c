// The frame round the world window, the axes through the origin, and the small drawing
// operations that they and the tick marks draw with.
#pragma once

#include <cstdint>

#include "plot/types.h"

void screen_move_to(DevPoint pt);
void screen_line_to(DevPoint pt, int16_t color);
// The closed outline a, (b.x, a.y), b, (a.x, b.y), a; the position ends at a.
void screen_rect(DevRect rect, int16_t color);
void draw_world_frame(WorldRect rect, int16_t color);
// A move to `from` and a stroke to `to` in the current pen, unclipped: on the screen,
// then on the plotter when it is on.
void draw_world_stroke(Vec2 from, Vec2 to);
void draw_frame();
void draw_axes();
