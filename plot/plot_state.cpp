#include "plot/plot_state.h"

#include "platform/system/runtime.h"

PlotState plot_state;

void init_plot_state()
{
    select_plot_channel(plot_channel_parallel);
    plot_state.plotter_on = false;
    plot_state.orientation = 0;
    plot_state.pen_pos = {0.0_ext, 0.0_ext};
    plot_mapping_changed();
}

void set_world_from_scale(Extended s)
{
    // Zero would divide by zero below; a negative scale (or NaN) would give a mirrored or
    // empty window that the fit and the tick loops cannot use.
    if (s == 0.0_ext) {
        runtime_error(200, RUNTIME_CALLER_ADDRESS);
    }
    if (!(s > 0.0_ext)) {
        runtime_error(207, RUNTIME_CALLER_ADDRESS);
    }
    PlotState& st = plot_state;
    const Extended k = 7910.0_ext / 10860.0_ext;  // plot height over plot width, rotated
    const Extended w = 9.85_ext / (s * k);
    const Extended h = 9.85_ext / s;
    st.world_width = w * 2.0_ext;
    st.world_height = h * 2.0_ext;
    st.world.max.x = st.world_width + st.world.min.x;
    st.world.max.y = st.world_height + st.world.min.y;
    st.clip.min.x = st.world.min.x;
    st.clip.min.y = st.world.min.y;
    st.clip.max.x = st.world.max.x;
    st.clip.max.y = st.world.max.y;
    plot_mapping_changed();
}

void set_default_screen_area()
{
    plot_state.screen_area.a = {0, 479};
    plot_state.screen_area.b = {639, 0};
}

void set_default_plot_area()
{
    plot_state.plot_area.a = {0, 0};
    plot_state.plot_area.b = {plot_state.plot_width, plot_state.plot_height};
}
