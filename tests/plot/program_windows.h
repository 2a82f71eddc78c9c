// The program's windows for the tests of the cut and the mapping: the world window from
// (-20, -20) at scale 0.5, fitted to the default areas of the screen and the plotter.
#pragma once

#include "plot/fit.h"
#include "plot/plot_state.h"

inline void set_program_windows(bool plotter_on)
{
    PlotState& st = plot_state;
    st.plotter_on = plotter_on;
    st.aspect = 1.0_ext;
    st.plot_width = 10860;
    st.plot_height = 7910;
    st.world.min = {-20.0_ext, -20.0_ext};
    set_world_from_scale(0.5_ext);
    st.max_x = 639;
    st.max_y = 479;
    set_default_screen_area();
    set_default_plot_area();
    fit_devices();
}
