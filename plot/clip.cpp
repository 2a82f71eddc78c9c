#include "plot/clip.h"

#include <cfenv>
#include <cstring>

#include "platform/screen/graph.h"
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

namespace {

// The mapping of a segment that the cut rejected is never used; it is skipped where it
// provably cannot stop the program. world_to_devices clamps a point to the world window,
// and each of its steps (a product, sums, the truncation) is monotonic in the coordinate,
// so when the window's corners map without a fault, every point that is a number does
// too. The corners are checked once for each world window, transforms and plotter switch,
// with the traps held and the floating-point environment restored afterwards.
#ifdef INTERSECT_HARDWARE_EXTENDED
struct RejectedMappingCheck {
    bool checked;
    bool harmless;
    bool plotter_on;
    WorldRect world;
    DevTransform screen_xf, plot_xf;
};

RejectedMappingCheck rejected_mapping;

// The significant bytes of an 80-bit real; the padding of its 16-byte slot is not compared.
constexpr size_t extended_bytes = 10;

bool same_bits(const Extended* a, const Extended* b, int count)
{
    for (int i = 0; i < count; ++i) {
        if (std::memcmp(a + i, b + i, extended_bytes) != 0) return false;
    }
    return true;
}

bool same_mapping(const RejectedMappingCheck& c, const PlotState& st)
{
    static_assert(sizeof(WorldRect) == 4 * sizeof(Extended) &&
                  sizeof(DevTransform) == 4 * sizeof(Extended));
    return c.plotter_on == st.plotter_on && same_bits(&c.world.min.x, &st.world.min.x, 4) &&
           same_bits(&c.screen_xf.off_x, &st.screen_xf.off_x, 4) &&
           (!st.plotter_on || same_bits(&c.plot_xf.off_x, &st.plot_xf.off_x, 4));
}

bool in_int32_range(Extended v) { return v > -2147483649.0_ext && v < 2147483648.0_ext; }

// The window's corners through the formulas of world_to_devices, without a fault.
bool corners_map_cleanly(const PlotState& st)
{
    std::fenv_t saved;
    std::feholdexcept(&saved);
    bool clean = true;
    const DevTransform& s = st.screen_xf;
    const DevTransform& q = st.plot_xf;
    for (const Extended x : {st.world.min.x, st.world.max.x}) {
        clean = clean && in_int32_range((x * s.scale_x + s.off_x) + 0.5_ext);
        clean = clean && (!st.plotter_on || in_int32_range(x * q.scale_x + q.off_x));
    }
    for (const Extended y : {st.world.min.y, st.world.max.y}) {
        clean = clean && in_int32_range((s.off_y - y * s.scale_y) + 0.5_ext);
        clean = clean && (!st.plotter_on || in_int32_range(y * q.scale_y + q.off_y));
    }
    clean = clean && !std::fetestexcept(FE_INVALID | FE_OVERFLOW | FE_DIVBYZERO);
    std::fesetenv(&saved);
    return clean;
}
#endif

}  // namespace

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
    const PlotState& st = plot_state;
    RejectedMappingCheck& c = rejected_mapping;
    if (!c.checked || !same_mapping(c, st)) {
        c = {true, corners_map_cleanly(st), st.plotter_on, st.world, st.screen_xf, st.plot_xf};
    }
    return c.harmless;
#endif
}

void draw_world_line(Vec2 a, Vec2 b, int16_t color)
{
    PlotState& st = plot_state;
    Vec2 ca = a;
    Vec2 cb = b;
    clip_segment(ca, cb, st.clip, st.visible);
    if (!st.visible && rejected_mapping_is_harmless(ca, cb)) {
        st.pen_pos = cb;
        return;
    }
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
