/*
 * Draws outlines and strokes on the screen and the plotter from the same world points. The points
 * go through world_to_devices, which clamps them to the world window. draw_frame and draw_axes
 * both leave the pen in plot_state at 8.
 */
#include "plot/frame.h"

#include "platform/screen/graph.h"
#include "plot/fit.h"
#include "plot/hpgl.h"
#include "plot/plot_state.h"

void screen_move_to(DevPoint pt) { graph_move_to(pt.x, pt.y); }

void screen_line_to(DevPoint pt, int16_t color)
{
    graph_set_color(color);
    graph_line_to(pt.x, pt.y);
}

void screen_rect(DevRect rect, int16_t color)
{
    const RectPath path = rect_path(rect);
    screen_move_to(path.corners[0]);
    for (int i = 1; i < 5; ++i) screen_line_to(path.corners[i], color);
}

void draw_world_frame(WorldRect rect, int16_t color)
{
    DevPoint sa{}, pa{}, sb{}, pb{};
    world_to_devices(rect.min, sa, pa);
    world_to_devices(rect.max, sb, pb);
    screen_rect({sa, sb}, color);
    plotter_rect({pa, pb}, color);
}

void draw_frame()
{
    PlotState& st = plot_state;
    st.pen = 8;
    plotter_thin_lines();
    draw_world_frame(st.world, st.pen);
    plotter_default_lines();
}

void draw_world_stroke(Vec2 from, Vec2 to)
{
    const PlotState& st = plot_state;
    // Zeroed because p is not written while the plotter is off.
    DevPoint s{}, p{};
    world_to_devices(from, s, p);
    screen_move_to(s);
    plotter_move_to(p);
    world_to_devices(to, s, p);
    screen_line_to(s, st.pen);
    plotter_draw_to(p, st.pen);
}

void draw_axes()
{
    PlotState& st = plot_state;
    plotter_thin_lines();
    st.pen = 8;
    // The clamp moves an axis outside the window to the nearer edge: with y from 5 to 10 it is
    // drawn along 5.
    draw_world_stroke({st.world.min.x, 0.0_ext}, {st.world.max.x, 0.0_ext});
    draw_world_stroke({0.0_ext, st.world.min.y}, {0.0_ext, st.world.max.y});
    plotter_default_lines();
}
