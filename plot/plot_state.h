// The plotting library's global state and the world window.
#pragma once

#include <cstdint>

#include "platform/base/text.h"
#include "plot/channel.h"
#include "plot/types.h"

struct PlotState {
    int16_t paper_size;
    int16_t pen;  // colour and pen number of the element being drawn
    bool plotter_on;
    uint8_t orientation;  // 0 rotated, 1 not rotated
    PlotChannel plot_channel;
    Text255 plot_file_name;
    bool plot_file_given;  // plot_file_name came before the run: it is not asked
    int16_t graph_driver;
    int16_t graph_mode;
    Text255 driver_path;
    Extended scale_cm;  // centimetres on paper per world unit
    Extended aspect;    // pixel aspect ratio, width over height
    DevRect screen_area;
    DevRect screen_view;
    int16_t max_x;
    int16_t max_y;
    int16_t max_color;
    DevTransform screen_xf;
    DevRect plot_area;
    DevRect plot_view;
    int16_t plot_width;
    int16_t plot_height;
    DevTransform plot_xf;
    WorldRect world;
    Extended world_width;
    Extended world_height;
    Vec2 pen_pos;  // end point of the last line drawn
    WorldRect clip;
    bool visible;  // some part of the last clipped segment lies in the window
};

extern PlotState plot_state;

// The cut and the mapping work out what they need of the world and clipping windows, the
// two transforms and the plotter switch once, not on every segment: whatever changes one of
// them calls this afterwards (the library's own operations do).
void plot_mapping_changed();

// The library's initialisation: opens the plot channel on the parallel port.
void init_plot_state();
// The world window from the drawing scale s (centimetres per world unit): 19.7 cm high on
// paper, its width the height divided by the plot area's height-to-width ratio. A scale of
// zero stops the program with run-time error 200, a negative one (or NaN) with 207.
void set_world_from_scale(Extended s);
void set_default_screen_area();
void set_default_plot_area();
