// The driver's job from the plot set-up to the end of the drawing, for harnesses that
// run it many times in one process on the in-memory screen.
#pragma once

#include "app/driver.h"
#include "app/intersect.h"
#include "app/report.h"
#include "platform/memory/memory_screen.h"
#include "plot/graphics.h"
#include "plot/plot_state.h"

// The plot state as the driver sets it (plotter switch, scale, window corner), with the
// channel already selected. Then one key is scripted, which end_drawing waits for.
inline void prepare_drawing(bool plotter_on)
{
    PlotState& st = plot_state;
    st.plotter_on = plotter_on;
    st.scale_cm = 0.5L;
    st.world.min.x = -20.0L;
    st.world.min.y = -20.0L;
    memory_screen_script_clear();
    memory_screen_script({MemoryKeyKind::key, 13});
}

// set_up_plot to end_drawing, as run_program calls them.
inline void run_drawing()
{
    set_up_plot();
    define_lines();
    intersect_lines(line1, line2, crossing_found, param1, param2, crossing);
    draw_lines();
    compose_report(crossing, line1, line2);
    end_drawing();
}
