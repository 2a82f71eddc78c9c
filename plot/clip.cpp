#include "plot/clip.h"

#include <cfenv>
#include <cstring>

#include "platform/screen/graph.h"
#include "plot/convert.h"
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

// The region codes of the cut. On the x87 they come from the reals' bits: an 80-bit real
// that is a number in its one proper encoding orders as the signed integer
// +-(exponent * 2^64 + significand), -0 and +0 alike, so the four comparisons are integer
// ones and no real is loaded for them. Such a comparison raises nothing, and neither does
// the x87's on these values (the denormal operand is masked), so the result and the faults
// are those of clip_outcode. A value that is not a number, or is held in an encoding the
// arithmetic never produces (a pseudo-denormal, an unnormal), is left to clip_outcode.
struct RegionCoder {
    const WorldRect* rect;
#ifdef INTERSECT_HARDWARE_EXTENDED
    bool keyed;  // the rectangle's corners have keys
    __int128 xmin, ymin, xmax, ymax;
    uint8_t on_above, on_below, on_right, on_left;
#endif
};

#ifdef INTERSECT_HARDWARE_EXTENDED
// The order key of v; false when v has none.
inline bool order_key(const Extended& v, __int128& key)
{
    uint64_t significand;
    uint16_t sign_exponent;
    std::memcpy(&significand, &v, 8);
    std::memcpy(&sign_exponent, reinterpret_cast<const char*>(&v) + 8, 2);
    const uint32_t exponent = sign_exponent & 0x7FFFu;
    const bool integer_bit = (significand >> 63) != 0;
    // Without branches: the sign and the encodings decide nothing to predict.
    const bool proper = (integer_bit == (exponent != 0)) & ((exponent != 0x7FFFu) | (significand == uint64_t(1) << 63));
    const __int128 magnitude = (__int128(exponent) << 64) | __int128(significand);
    const __int128 negative = -__int128(sign_exponent >> 15);  // all ones or zero
    key = (magnitude ^ negative) - negative;
    return proper;
}
#endif

inline RegionCoder region_coder(const WorldRect& rect)
{
    RegionCoder c;
    c.rect = &rect;
#ifdef INTERSECT_HARDWARE_EXTENDED
    c.keyed = order_key(rect.min.x, c.xmin) & order_key(rect.min.y, c.ymin) & order_key(rect.max.x, c.xmax) &
              order_key(rect.max.y, c.ymax);
    // The code of an end put on an edge, in that edge's coordinate: nothing but in a
    // rectangle whose min lies beyond its max.
    c.on_above = c.ymax < c.ymin ? clip_below : 0;
    c.on_below = c.ymin > c.ymax ? clip_above : 0;
    c.on_right = c.xmax < c.xmin ? clip_left : 0;
    c.on_left = c.xmin > c.xmax ? clip_right : 0;
#endif
    return c;
}

// The region code of (x, y), as clip_outcode gives it; keyed tells whether it came from
// the keys (and so x and y are numbers).
inline uint8_t region_code(const RegionCoder& c, const Extended& x, const Extended& y, bool& keyed)
{
#ifdef INTERSECT_HARDWARE_EXTENDED
    __int128 kx, ky;
    keyed = c.keyed & order_key(x, kx) & order_key(y, ky);
    if (keyed) {
        const bool above = ky > c.ymax;
        const bool below = !above & (ky < c.ymin);
        const bool right = kx > c.xmax;
        const bool left = !right & (kx < c.xmin);
        return uint8_t((above ? clip_above : 0) | (below ? clip_below : 0) | (right ? clip_right : 0) |
                       (left ? clip_left : 0));
    }
#endif
    keyed = false;
    uint8_t code;
    clip_outcode(x, y, code, *c.rect);
    return code;
}

// clip_segment; keyed tells whether every code came from the keys, so that both ends are
// numbers; edge1 and edge2 name the edge (its code bit) that each end was last put on, and
// whose coordinate it then holds exactly, or are 0 (an end not moved, or put on a corner).
void cut_segment(Vec2& p1, Vec2& p2, WorldRect rect, bool& visible, bool& keyed, uint8_t& edge1, uint8_t& edge2)
{
    visible = true;
    edge1 = 0;
    edge2 = 0;
    const RegionCoder coder = region_coder(rect);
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
    // Every crossing is computed from the end points as passed in.
    const Extended x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y;
    int moves = 0;  // moves of the end being clipped: p1 until it is inside, then p2
    for (;;) {
        if ((c1 | c2) == 0) {
            return;
        }
        if ((c1 & c2) != 0) {
            visible = false;
            return;
        }
        const uint8_t k = c1 != 0 ? c1 : c2;
        Extended nx, ny;
        uint8_t edge;
        if (k & clip_above) {
            edge = clip_above;
            nx = x1 + ((x2 - x1) * (rect.max.y - y1)) / (y2 - y1);
            ny = rect.max.y;
        } else if (k & clip_below) {
            edge = clip_below;
            nx = x1 + ((x2 - x1) * (rect.min.y - y1)) / (y2 - y1);
            ny = rect.min.y;
        } else if (k & clip_right) {
            edge = clip_right;
            ny = y1 + ((y2 - y1) * (rect.max.x - x1)) / (x2 - x1);
            nx = rect.max.x;
        } else {
            edge = clip_left;
            ny = y1 + ((y2 - y1) * (rect.min.x - x1)) / (x2 - x1);
            nx = rect.min.x;
        }
        const bool first = c1 != 0;
        Vec2& p = first ? p1 : p2;
        uint8_t& c = first ? c1 : c2;
        uint8_t& on_edge = first ? edge1 : edge2;
        p = {nx, ny};
        on_edge = edge;
        bool moved_keyed;
#ifdef INTERSECT_HARDWARE_EXTENDED
        if (keyed) {
            // The moved end's code without reading the new real back from memory: the
            // edge's own coordinate has its code from the keys, the computed one is compared
            // as clip_outcode compares it (a not-a-number faults there, or, with the traps
            // off, sets no bit and leaves the end unkeyed).
            if (edge & (clip_above | clip_below)) {
                c = edge == clip_above ? coder.on_above : coder.on_below;
                if (nx > rect.max.x) {
                    c |= clip_right;
                } else if (nx < rect.min.x) {
                    c |= clip_left;
                }
                keyed = nx == nx;
            } else {
                c = edge == clip_right ? coder.on_right : coder.on_left;
                if (ny > rect.max.y) {
                    c |= clip_above;
                } else if (ny < rect.min.y) {
                    c |= clip_below;
                }
                keyed = ny == ny;
            }
        } else
#endif
        {
            c = region_code(coder, p.x, p.y, moved_keyed);
            keyed = keyed & moved_keyed;
        }
        if (c != 0 && ++moves >= clip_max_moves) {
            // The end bounces between two edge lines: the segment passes the corner there
            // within rounding, so the end is put on that corner.
            corner_clamp(p, rect);
            on_edge = 0;
            c = region_code(coder, p.x, p.y, moved_keyed);
            keyed = keyed & moved_keyed;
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

}  // namespace

void clip_segment(Vec2& p1, Vec2& p2, WorldRect rect, bool& visible)
{
    bool keyed;
    uint8_t edge1, edge2;
    cut_segment(p1, p2, rect, visible, keyed, edge1, edge2);
}

namespace {

// The mapping of a segment that the cut rejected is never used; it is skipped where it
// provably cannot stop the program. world_to_devices clamps a point to the world window,
// and each of its steps (a product, sums, the truncation) is monotonic in the coordinate,
// so when the window's corners map without a fault, every point that is a number does
// too. The corners are checked once for each world window, clipping window, transforms
// and plotter switch, with the traps held and the floating-point environment restored
// afterwards.
//
// The same check lets a visible segment be mapped with less: its ends are numbers in the
// clipping window, so where that lies in the world window the clamp changes nothing and
// every value lies between those of the window's corners, in the 32-bit range; the
// truncation then needs no test. An end put on an edge holds the edge's coordinate
// exactly, whose device coordinates are those computed here once. Every other operation is
// that of world_to_devices, in its order.
#ifdef INTERSECT_HARDWARE_EXTENDED
// The device coordinates of the clipping window's edges: screen and plotter.
struct EdgeCoordinates {
    int16_t screen, plot;
};

struct MappingCheck {
    bool checked;
    bool harmless;     // the window's corners map without a fault
    bool clip_inside;  // and the clipping window lies in the world window
    bool plotter_on;
    WorldRect world, clip;
    DevTransform screen_xf, plot_xf;
    EdgeCoordinates left, right, below, above;
};

MappingCheck mapping_check;

// The check's copies are taken byte for byte, the padding of the reals' 16-byte slots
// included, and compared so: a padding byte that differs (a real assigned anew keeps its
// slot's padding, so this is rare) only makes the check run again.
// The bytes of a and b alike, a word at a time; not a call of memcmp.
template <typename T>
bool same_bytes(const T& a, const T& b)
{
    static_assert(sizeof(T) % 8 == 0);
    uint64_t differ = 0;
    for (size_t i = 0; i < sizeof(T); i += 8) {
        uint64_t wa, wb;
        std::memcpy(&wa, reinterpret_cast<const char*>(&a) + i, 8);
        std::memcpy(&wb, reinterpret_cast<const char*>(&b) + i, 8);
        differ |= wa ^ wb;
    }
    return differ == 0;
}

bool same_mapping(const MappingCheck& c, const PlotState& st)
{
    return (c.plotter_on == st.plotter_on) & same_bytes(c.world, st.world) & same_bytes(c.clip, st.clip) &
           same_bytes(c.screen_xf, st.screen_xf) & (!st.plotter_on || same_bytes(c.plot_xf, st.plot_xf));
}

bool in_int32_range(Extended v) { return v > -2147483649.0_ext && v < 2147483648.0_ext; }

// The window's corners through the formulas of world_to_devices, without a fault; the
// clipping window's place; its edges' device coordinates.
MappingCheck check_mapping(const PlotState& st)
{
    MappingCheck c{};
    c.checked = true;
    c.plotter_on = st.plotter_on;
    std::memcpy(&c.world, &st.world, sizeof(WorldRect));
    std::memcpy(&c.clip, &st.clip, sizeof(WorldRect));
    std::memcpy(&c.screen_xf, &st.screen_xf, sizeof(DevTransform));
    std::memcpy(&c.plot_xf, &st.plot_xf, sizeof(DevTransform));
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
    const WorldRect& w = st.world;
    const WorldRect& r = st.clip;
    const bool inside = w.min.x <= r.min.x && r.max.x <= w.max.x && w.min.y <= r.min.y && r.max.y <= w.max.y;
    c.harmless = clean && !std::fetestexcept(FE_INVALID | FE_OVERFLOW | FE_DIVBYZERO);
    c.clip_inside = c.harmless && inside;
    if (c.clip_inside) {
        DevPoint sa{}, pa{}, sb{}, pb{};
        world_to_devices(r.min, sa, pa);
        world_to_devices(r.max, sb, pb);
        c.left = {sa.x, pa.x};
        c.below = {sa.y, pa.y};
        c.right = {sb.x, pb.x};
        c.above = {sb.y, pb.y};
    }
    std::fesetenv(&saved);
    return c;
}

const MappingCheck& current_mapping_check()
{
    const PlotState& st = plot_state;
    MappingCheck& c = mapping_check;
    if (!c.checked || !same_mapping(c, st)) {
        c = check_mapping(st);
    }
    return c;
}

// world_to_devices of an end in the clipping window, which lies in the world window.
void map_inside(const MappingCheck& c, Vec2 p, uint8_t edge, bool plotter_on, DevPoint& scr, DevPoint& plt)
{
    const DevTransform& s = c.screen_xf;
    const DevTransform& q = c.plot_xf;
    if (edge & (clip_left | clip_right)) {
        const EdgeCoordinates& e = edge == clip_left ? c.left : c.right;
        scr.x = e.screen;
        if (plotter_on) plt.x = e.plot;
    } else {
        scr.x = low16(trunc_in_range_to_int32((p.x * s.scale_x + s.off_x) + 0.5_ext));
        if (plotter_on) plt.x = low16(trunc_in_range_to_int32(p.x * q.scale_x + q.off_x));
    }
    if (edge & (clip_below | clip_above)) {
        const EdgeCoordinates& e = edge == clip_below ? c.below : c.above;
        scr.y = e.screen;
        if (plotter_on) plt.y = e.plot;
    } else {
        scr.y = low16(trunc_in_range_to_int32((s.off_y - p.y * s.scale_y) + 0.5_ext));
        if (plotter_on) plt.y = low16(trunc_in_range_to_int32(p.y * q.scale_y + q.off_y));
    }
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
    return current_mapping_check().harmless;
#endif
}

void cut_and_map(Vec2 a, Vec2 b, CutSegment& out)
{
    const PlotState& st = plot_state;
    out.a = a;
    out.b = b;
    bool keyed;
    uint8_t edge_a, edge_b;
    cut_segment(out.a, out.b, st.clip, out.visible, keyed, edge_a, edge_b);
    out.mapped = true;
#ifdef INTERSECT_HARDWARE_EXTENDED
    // Keyed ends are numbers.
    if (keyed) {
        const MappingCheck& c = current_mapping_check();
        if (!out.visible && c.harmless) {
            out.mapped = false;
            return;
        }
        if (out.visible && c.clip_inside) {
            map_inside(c, out.a, edge_a, st.plotter_on, out.sa, out.pa);
            map_inside(c, out.b, edge_b, st.plotter_on, out.sb, out.pb);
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
