#include "plot/ticks.h"

#include "plot/frame.h"
#include "plot/hpgl.h"
#include "plot/plot_state.h"

namespace {

enum class Axis { x, y };

// One mark at v across its axis, from -h to +h: upward on the x axis, rightward on the y axis.
void draw_mark(Axis axis, Extended v, Extended h)
{
    if (axis == Axis::x) {
        draw_world_stroke({v, -h}, {v, h});
    } else {
        draw_world_stroke({-h, v}, {h, v});
    }
}

Extended real6_nearest(Extended v)
{
    Real6 r;
    real6_round(v, r);
    return real6_widen(r);
}

}  // namespace

void draw_ticks(Real6 tick_len, Real6 minor_step, Real6 major_step)
{
    PlotState& st = plot_state;
    const Extended tick_margin = real6_nearest(0.001_ext);
    const Extended one_third = real6_nearest(1.0_ext / 3.0_ext);
    const Extended major_len = real6_widen(tick_len);
    const Extended minor = real6_widen(minor_step);
    const Extended major = real6_widen(major_step);

    plotter_thin_lines();
    const Extended minor_len = real6_nearest(major_len * one_third);
    st.pen = 7;

    // A step of zero or below would never leave the window: its loops draw nothing.
    const bool major_ok = major > 0.0_ext;
    const bool minor_ok = minor > 0.0_ext;
    // Every bound is evaluated afresh before each mark, from the current window.
    if (major_ok)
        for (Extended v = 0.0_ext; v < st.world.max.x - tick_margin; v = v + major) draw_mark(Axis::x, v, major_len);
    if (minor_ok)
        for (Extended v = 0.0_ext; v < st.world.max.x - tick_margin; v = v + minor) draw_mark(Axis::x, v, minor_len);
    if (major_ok)
        for (Extended v = 0.0_ext; v > st.world.min.x + tick_margin; v = v - major) draw_mark(Axis::x, v, major_len);
    if (minor_ok)
        for (Extended v = 0.0_ext; v > st.world.min.x + tick_margin; v = v - minor) draw_mark(Axis::x, v, minor_len);
    if (major_ok)
        for (Extended v = 0.0_ext; v < st.world.max.y - tick_margin; v = v + major) draw_mark(Axis::y, v, major_len);
    if (minor_ok)
        for (Extended v = 0.0_ext; v < st.world.max.y - tick_margin; v = v + minor) draw_mark(Axis::y, v, minor_len);
    if (major_ok)
        for (Extended v = 0.0_ext; v > st.world.min.y + tick_margin; v = v - major) draw_mark(Axis::y, v, major_len);
    // The last loop keeps minor_len, not the margin, from the lower edge.
    if (minor_ok)
        for (Extended v = 0.0_ext; v > st.world.min.y + minor_len; v = v - minor) draw_mark(Axis::y, v, minor_len);

    plotter_default_lines();
    st.pen = 15;
}
