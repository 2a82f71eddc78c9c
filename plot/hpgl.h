// The plotter's command stream: a PCL reset, then HP-GL/2. No CR or LF is ever sent.
// Every HP-GL/2 word of the library is spelt here; a drawing operation says what to draw,
// and each operation below writes it to the plot channel only while plotter output is on
// (PlotState::plotter_on): otherwise it does nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/base/plotter_format.h"
#include "plot/types.h"

void plotter_reset();
// Initialises HP-GL/2 and sets paper_size, the rotation and the plot size (orientation 0:
// 10860 x 7910 rotated; 1: 7910 x 10860; other: unchanged).
void plotter_setup();
// The prologue: the reset, then the set-up.
void plotter_begin();
// The epilogue: the pen put away, then the reset.
void plotter_finish();
void plotter_move_to(DevPoint pt);
// Selects the pen again before every stroke.
void plotter_draw_to(DevPoint pt, int16_t pen);
// plotter_move_to (from), then plotter_draw_to (to, pen): the same three writes and bytes,
// formatted at once where the channel is a regular file.
void plotter_stroke(DevPoint from, DevPoint to, int16_t pen);
void plotter_rect(DevRect rect, int16_t pen);
// The thin lines of the frame, the axes and the ticks (0.1 mm), and back to the default.
void plotter_thin_lines();
void plotter_default_lines();
// The size of the labels' characters (0.09 cm wide, 0.2 cm high).
void plotter_label_size();
// A label with its lower-left corner at pt, the pen up on the way there.
void plotter_label(DevPoint pt, std::string_view text);
