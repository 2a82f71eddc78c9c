/*
 * Opens the graphics screen and closes it after a last key press. start_graphics must come first:
 * it stores the screen limits that end_drawing places its marker by, and the pixel aspect that the
 * screen fit uses.
 */
#include "plot/graphics.h"

#include "platform/screen/console.h"
#include "platform/screen/graph.h"
#include "plot/hpgl.h"
#include "plot/plot_state.h"

void start_graphics(Text255 path)
{
    PlotState& st = plot_state;
    st.driver_path = path;
    graph_detect(st.graph_driver, st.graph_mode);
    // The view refers to the text held in plot_state, which outlives this call, unlike the
    // parameter.
    graph_start(st.graph_driver, st.graph_mode, st.driver_path.view());
    st.max_x = graph_max_x();
    st.max_y = graph_max_y();
    uint16_t xasp = 0, yasp = 0;
    graph_aspect_ratio(xasp, yasp);
    // Converted before dividing, as an integer quotient would drop the fraction: 3 and 4 give
    // 0.75, not 0.
    st.aspect = Extended(xasp) / Extended(yasp);
    st.max_color = graph_max_color();
    graph_clear();
}

void end_drawing()
{
    const PlotState& st = plot_state;
    plotter_finish();
    graph_set_color(8);
    // A boxed cross, 20 pixels square, ten pixels in from the lower-right corner.
    const int16_t mx = st.max_x;
    const int16_t my = st.max_y;
    const int16_t near_x = int16_t(mx - 10), far_x = int16_t(mx - 30);
    const int16_t near_y = int16_t(my - 10), far_y = int16_t(my - 30);
    graph_line(near_x, near_y, near_x, far_y);
    graph_line(near_x, far_y, far_x, far_y);
    graph_line(far_x, far_y, far_x, near_y);
    graph_line(far_x, near_y, near_x, near_y);
    graph_line(near_x, near_y, far_x, far_y);
    graph_line(far_x, near_y, near_x, far_y);
    wait_for_key();
    graph_close();
}

void wait_for_key()
{
    while (console_key_available()) {
        console_read_key();
    }
    while (!console_key_available()) {}
    console_read_key();
}
