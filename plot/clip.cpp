#include "plot/clip.h"

#include <cstddef>

#include "platform/screen/graph.h"
#include "plot/convert.h"
#include "plot/fit.h"
#include "plot/hpgl.h"
#include "plot/mapping_check.h"
#include "plot/plot_state.h"
#include "plot/region_code.h"

namespace {

// The nearest point of rect: each coordinate clamped to its range.
void corner_clamp(Vec2& p, const WorldRect& rect)
{
    if (p.x < rect.min.x) p.x = rect.min.x;
    if (p.x > rect.max.x) p.x = rect.max.x;
    if (p.y < rect.min.y) p.y = rect.min.y;
    if (p.y > rect.max.y) p.y = rect.max.y;
}

// A point's coordinate by axis (0 for x, 1 for y), by address: y lies one real after x.
static_assert(offsetof(Vec2, y) == sizeof(Extended));
inline const Extended& coordinate(const Vec2& p, unsigned axis)
{
    return *reinterpret_cast<const Extended*>(reinterpret_cast<const char*>(&p) + axis * offsetof(Vec2, y));
}
inline Extended& coordinate(Vec2& p, unsigned axis)
{
    return *reinterpret_cast<Extended*>(reinterpret_cast<char*>(&p) + axis * offsetof(Vec2, y));
}

// clip_segment against the coder's window; keyed tells whether every code came from the
// keys, so that both ends are numbers. The end to move and the edge it goes to are data, not
// branches: the end is p1 until it is inside, then p2; the edge is the highest bit of its
// code (above, below, right, left in turn). The crossing with a horizontal edge is
// x1 + ((x2 - x1) * (edge - y1)) / (y2 - y1), with a vertical one the same with x and y
// exchanged, computed from the ends as passed in, a and b, which p1 and p2 start as.
[[gnu::always_inline]] inline void cut_segment(const Vec2& a, const Vec2& b, Vec2& p1, Vec2& p2,
                                               const RegionCoder& coder, bool& visible, bool& keyed)
{
    visible = true;
    bool keyed1, keyed2;
    uint8_t c1 = region_code(coder, p1.x, p1.y, keyed1);
    uint8_t c2 = region_code(coder, p2.x, p2.y, keyed2);
    keyed = keyed1 & keyed2;
    // Most segments are decided by their codes alone, before any real is copied.
    if ((c1 | c2) == 0) {
        return;
    }
    if ((c1 & c2) != 0) {
        visible = false;
        return;
    }
    int moves = 0;  // moves of the end being clipped
    for (;;) {
        if ((c1 | c2) == 0) {
            return;
        }
        if ((c1 & c2) != 0) {
            visible = false;
            return;
        }
        const bool first = c1 != 0;
        const unsigned side = 31u - unsigned(__builtin_clz(first ? c1 : c2));
        const unsigned fixed = side >> 1;    // the axis across the edge: 1 for below and above
        const unsigned across = fixed ^ 1u;  // the axis of the computed coordinate
        const Extended& edge = *coder.edges[side];
        const Extended& across_a = coordinate(a, across);
        const Extended& fixed_a = coordinate(a, fixed);
        const Extended crossing =
            across_a + ((coordinate(b, across) - across_a) * (edge - fixed_a)) / (coordinate(b, fixed) - fixed_a);
        Vec2& p = first ? p1 : p2;
        coordinate(p, across) = crossing;
        coordinate(p, fixed) = edge;
        uint8_t c = recode_moved_end(coder, p, side, crossing, keyed);
        moves = c != 0 ? moves + 1 : 0;
        if (moves >= clip_max_moves) {
            // The end bounces between two edge lines: the segment passes the corner there
            // within rounding, so the end is put on that corner.
            corner_clamp(p, *coder.rect);
            bool moved_keyed;
            c = region_code(coder, p.x, p.y, moved_keyed);
            keyed = keyed & moved_keyed;
            if (c != 0) {  // only a rectangle whose min lies beyond its max
                visible = false;
                return;
            }
            moves = 0;
        }
        // The codes stay values, not memory: the moved end's is chosen, not addressed.
        c1 = first ? c : c1;
        c2 = first ? c2 : c;
    }
}

#ifdef INTERSECT_HARDWARE_EXTENDED
// world_to_devices of an end in the clipping window, which lies in the world window: every
// value lies in the 32-bit range, so the truncation needs no test, and an end on an edge
// maps as every other (the edge's own coordinate, exactly), so nothing depends on where it
// lies.
void map_inside(const MappingCheck& c, Vec2 p, bool plotter_on, DevPoint& scr, DevPoint& plt)
{
    const DevTransform& s = c.screen_xf;
    scr.x = low16(trunc_in_range_to_int32((p.x * s.scale_x + s.off_x) + 0.5_ext));
    scr.y = low16(trunc_in_range_to_int32((s.off_y - p.y * s.scale_y) + 0.5_ext));
    if (plotter_on) {
        const DevTransform& q = c.plot_xf;
        plt.x = low16(trunc_in_range_to_int32(p.x * q.scale_x + q.off_x));
        plt.y = low16(trunc_in_range_to_int32(p.y * q.scale_y + q.off_y));
    }
}
#endif

}  // namespace

void clip_segment(Vec2& p1, Vec2& p2, WorldRect rect, bool& visible)
{
    RegionCoder coder;
    region_coder(rect, coder);
    const Vec2 a = p1, b = p2;
    bool keyed;
    cut_segment(a, b, p1, p2, coder, visible, keyed);
}

bool rejected_mapping_is_harmless(Vec2 a, Vec2 b)
{
#ifndef INTERSECT_HARDWARE_EXTENDED
    // The software real reports its faults in its own way: its rejected segments are mapped.
    (void)a;
    (void)b;
    return false;
#else
    // A coordinate that is not a number is kept by the clamp and fails the truncation.
    if (!(a.x == a.x && a.y == a.y && b.x == b.x && b.y == b.y)) return false;
    return current_mapping_check().harmless;
#endif
}

void cut_and_map(Vec2 a, Vec2 b, CutSegment& out)
{
    const PlotState& st = plot_state;
    const MappingCheck& c = current_mapping_check();
    out.a = a;
    out.b = b;
    bool keyed;
    cut_segment(a, b, out.a, out.b, c.coder, out.visible, keyed);
    out.mapped = true;
#ifdef INTERSECT_HARDWARE_EXTENDED
    // Keyed ends are numbers.
    if (keyed) {
        if (!out.visible && c.harmless) {
            out.mapped = false;
            return;
        }
        if (out.visible && c.clip_inside) {
            map_inside(c, out.a, st.plotter_on, out.sa, out.pa);
            map_inside(c, out.b, st.plotter_on, out.sb, out.pb);
            return;
        }
    }
#endif
    if (!out.visible && rejected_mapping_is_harmless(out.a, out.b)) {
        out.mapped = false;
        return;
    }
    world_to_devices(out.a, out.sa, out.pa);
    world_to_devices(out.b, out.sb, out.pb);
}

void draw_world_line(Vec2 a, Vec2 b, int16_t color)
{
    PlotState& st = plot_state;
    CutSegment s;
    s.sa = s.pa = s.sb = s.pb = DevPoint{};
    cut_and_map(a, b, s);
    st.visible = s.visible;
    if (s.visible) {
        graph_set_color(color);
        graph_line(s.sa.x, s.sa.y, s.sb.x, s.sb.y);
        plotter_stroke(s.pa, s.pb, color);
    }
    st.pen_pos = s.b;
}
