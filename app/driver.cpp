#include "app/driver.h"

#include "app/intersect.h"
#include "app/report.h"
#include "app/vec.h"
#include "platform/fp_traps.h"
#include "platform/runtime.h"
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

void program_main()
{
    fp_traps_enable();  // the floating-point stops are armed before anything computes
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
    st.scale_cm = 0.5L;
    st.world.min.x = -20.0L;
    st.world.min.y = -20.0L;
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
    real6_round(0.3L, tick_len);
    real6_round(2.0L, minor_step);
    real6_round(10.0L, major_step);
    draw_ticks(tick_len, minor_step, major_step);
}

void define_lines()
{
    line1.point = {-5.0L, -2.8L};
    line1.direction = {0.0L, 0.01L};
    line2.point = {6.18L, 8.81L};
    line2.direction = {9.01L, -1.01L};
    vec_set_length(line1.direction, 1.0L, line1.direction);
    vec_set_length(line2.direction, 1.0L, line2.direction);
}

void draw_lines()
{
    Vec2 a, b;
    point_on_line(line1, -200.0L, a);
    point_on_line(line1, 200.0L, b);
    draw_world_line(a, b, 2);
    point_on_line(line2, -200.0L, a);
    point_on_line(line2, 200.0L, b);
    draw_world_line(a, b, 3);
}
