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

namespace {

// The nearest point of rect: each coordinate clamped to its range.
void corner_clamp(Vec2& p, WorldRect rect)
{
    if (p.x < rect.min.x) p.x = rect.min.x;
    if (p.x > rect.max.x) p.x = rect.max.x;
    if (p.y < rect.min.y) p.y = rect.min.y;
    if (p.y > rect.max.y) p.y = rect.max.y;
}

}  // namespace

void clip_segment(Vec2& p1, Vec2& p2, WorldRect rect, bool& visible)
{
    visible = true;
    // Every crossing is computed from the end points as passed in.
    const Extended x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y;
    uint8_t c1, c2;
    clip_outcode(p1.x, p1.y, c1, rect);
    clip_outcode(p2.x, p2.y, c2, rect);
    int moves = 0;  // moves of the end being clipped: p1 until it is inside, then p2
    for (;;) {
        if (c1 == 0 && c2 == 0) {
            return;
        }
        if ((c1 & c2) != 0) {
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
        const bool first = c1 != 0;
        Vec2& p = first ? p1 : p2;
        uint8_t& c = first ? c1 : c2;
        p = {nx, ny};
        clip_outcode(p.x, p.y, c, rect);
        if (c != 0 && ++moves >= clip_max_moves) {
            // The end bounces between two edge lines: the segment passes the corner there
            // within rounding, so the end is put on that corner.
            corner_clamp(p, rect);
            clip_outcode(p.x, p.y, c, rect);
            if (c != 0) {  // only a rectangle whose min lies beyond its max
                visible = false;
                return;
            }
        }
        if (c == 0) {
            moves = 0;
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
