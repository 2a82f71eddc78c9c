#include "plot/clip.h"

#include "platform/graph.h"
#include "plot/fit.h"
#include "plot/hpgl.h"
#include "plot/plot_state.h"

void clip_outcode(Extended x, Extended y, uint8_t& code, WorldRect rect)
{
    uint8_t c = 0;
    if (y > rect.max.y) {
        c = clip_above;
    } else if (y < rect.min.y) {
        c = clip_below;
    }
    if (x > rect.max.x) {
        c |= clip_right;
    } else if (x < rect.min.x) {
        c |= clip_left;
    }
    code = c;
}

void clip_segment(Vec2& p1, Vec2& p2, WorldRect rect, bool& visible)
{
    visible = true;
    // Every crossing is computed from the end points as passed in.
    const Extended x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y;
    uint8_t c1, c2;
    clip_outcode(p1.x, p1.y, c1, rect);
    clip_outcode(p2.x, p2.y, c2, rect);
    for (int moves = 0;; ++moves) {
        if (c1 == 0 && c2 == 0) {
            return;
        }
        if ((c1 & c2) != 0 || moves == clip_max_moves) {
            visible = false;
            return;
        }
        const uint8_t k = c1 != 0 ? c1 : c2;
        Extended nx, ny;
        if (k & clip_above) {
            nx = x1 + ((x2 - x1) * (rect.max.y - y1)) / (y2 - y1);
            ny = rect.max.y;
        } else if (k & clip_below) {
            nx = x1 + ((x2 - x1) * (rect.min.y - y1)) / (y2 - y1);
            ny = rect.min.y;
        } else if (k & clip_right) {
            ny = y1 + ((y2 - y1) * (rect.max.x - x1)) / (x2 - x1);
            nx = rect.max.x;
        } else {
            ny = y1 + ((y2 - y1) * (rect.min.x - x1)) / (x2 - x1);
            nx = rect.min.x;
        }
        if (c1 != 0) {
            p1 = {nx, ny};
            clip_outcode(p1.x, p1.y, c1, rect);
        } else {
            p2 = {nx, ny};
            clip_outcode(p2.x, p2.y, c2, rect);
        }
    }
}

void draw_world_line(Vec2 a, Vec2 b, int16_t color)
{
    PlotState& st = plot_state;
    Vec2 ca = a;
    Vec2 cb = b;
    clip_segment(ca, cb, st.clip, st.visible);
    DevPoint sa{}, pa{}, sb{}, pb{};
    world_to_devices(ca, sa, pa);
    world_to_devices(cb, sb, pb);
    if (st.visible) {
        graph_set_color(color);
        graph_line(sa.x, sa.y, sb.x, sb.y);
        if (st.plotter_on) {
            plotter_move_to(pa);
            plotter_draw_to(pb, color);
        }
    }
    st.pen_pos = cb;
}
