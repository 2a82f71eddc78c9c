// The plotter's command stream: a PCL reset, then HP-GL/2. No CR or LF is ever sent.
#pragma once

#include <cstdint>

#include "plot/types.h"

constexpr uint8_t plot_esc = 0x1B;
constexpr uint8_t plot_etx = 0x03;

void plotter_reset();
// With plotter output on: initialises HP-GL/2 and sets paper_size, the rotation and the
// plot size (orientation 0: 10860 x 7910 rotated; 1: 7910 x 10860; other: unchanged).
void plotter_setup();
void plotter_begin();
void plotter_finish();
void plotter_move_to(DevPoint pt);
// Selects the pen again before every stroke.
void plotter_draw_to(DevPoint pt, int16_t pen);
// plotter_move_to (from), then plotter_draw_to (to, pen): the same three writes and bytes,
// formatted at once where the channel is a regular file.
void plotter_stroke(DevPoint from, DevPoint to, int16_t pen);
void plotter_rect(DevRect rect, int16_t pen);
