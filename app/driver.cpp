/*
 * Runs the whole job once, in a fixed order: start-up, plot state, channel and settings, picture,
 * halt. The two lines and their crossing are globals that define_lines and intersect_lines fill
 * before the drawing and the report read them. The settings must be in the plot state before the
 * devices are set up, because the world window is worked out from the scale kept there.
 */
#include "app/driver.h"

#include "app/intersect.h"
#include "app/report.h"
#include "app/vec.h"
#include "platform/system/fp_traps.h"
#include "platform/system/runtime.h"
#include "plot/channel.h"
#include "plot/clip.h"
#include "plot/fit.h"
#include "plot/frame.h"
#include "plot/graphics.h"
#include "plot/hpgl.h"
#include "plot/plot_state.h"
#include "plot/real6.h"
#include "plot/ticks.h"

LineDef line1;
LineDef line2;
Extended param1;
Extended param2;
Vec2 crossing;
bool crossing_found;

void program_start()
{
    runtime_start();    // before anything is opened
    fp_traps_enable();  // the floating-point stops are armed before anything computes
}

void program_main()
{
    program_start();
    init_plot_state();
    run_program();
}

void run_program()
{
    select_plot_channel(builtin_channel_kind);
    set_builtin_settings(builtin_plotter_on);
    draw_picture();
    runtime_halt(0);  // the normal end closes the plot channel
}

void set_builtin_settings(bool plotter_on)
{
    PlotState& st = plot_state;
    st.plotter_on = plotter_on;
    st.scale_cm = 0.5_ext;
    st.world.min.x = -20.0_ext;
    st.world.min.y = -20.0_ext;
    // The fields above are written directly, so the change is announced here, after the last of
    // them.
    plot_mapping_changed();
}

void draw_picture()
{
    set_up_plot();
    define_lines();
    intersect_lines(line1, line2, crossing_found, param1, param2, crossing);
    draw_lines();
    compose_report(crossing, line1, line2);
    end_drawing();
}

void set_up_devices()
{
    plotter_begin();
    start_graphics(Text255{});
    set_world_from_scale(plot_state.scale_cm);
    set_default_screen_area();
    set_default_plot_area();
    fit_devices();
}

void set_up_plot()
{
    PlotState& st = plot_state;
    set_up_devices();
    st.pen_pos = st.world.min;
    draw_frame();
    draw_axes();
    Real6 tick_len, minor_step, major_step;
    real6_round(0.3_ext, tick_len);
    real6_round(2.0_ext, minor_step);
    real6_round(10.0_ext, major_step);
    draw_ticks(tick_len, minor_step, major_step);
}

void define_lines()
{
    line1.point = {-5.0_ext, -2.8_ext};
    line1.direction = {0.0_ext, 0.01_ext};
    line2.point = {6.18_ext, 8.81_ext};
    line2.direction = {9.01_ext, -1.01_ext};
    // The directions are given with lengths of 0.01 and about 9.07; at length 1, a parameter along
    // either line counts world units.
    vec_set_length(line1.direction, 1.0_ext, line1.direction);
    vec_set_length(line2.direction, 1.0_ext, line2.direction);
}

void draw_lines()
{
    Vec2 a, b;
    // The ends lie 200 units either way, far outside the window, so that the visible piece reaches
    // from edge to edge.
    point_on_line(line1, -200.0_ext, a);
    point_on_line(line1, 200.0_ext, b);
    draw_world_line(a, b, 2);
    point_on_line(line2, -200.0_ext, a);
    point_on_line(line2, 200.0_ext, b);
    draw_world_line(a, b, 3);
}
