#include "plot/mapping_check.h"

#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plot/convert.h"
#include "plot/fit.h"
#include "plot/plot_state.h"

// The mapping of a segment that the cut rejected is never used; it is skipped where it
// provably cannot stop the program. world_to_devices clamps a point to the world window,
// and each of its steps (a product, sums, the truncation) is monotonic in the coordinate,
// so when the window's corners map without a fault, every point that is a number does
// too. The corners are checked with the traps held and the floating-point environment
// restored afterwards.
//
// The same check lets a visible segment be mapped with less: its ends are numbers in the
// clipping window, so where that lies in the world window the clamp changes nothing and
// every value lies between those of the window's corners, in the 32-bit range; the
// truncation then needs no test.

MappingCheck mapping_check;

void plot_mapping_changed() { mapping_check.checked = false; }

namespace {

#ifdef INTERSECT_HARDWARE_EXTENDED
bool in_int32_range(Extended v) { return v > -2147483649.0_ext && v < 2147483648.0_ext; }

// The window's corners through the formulas of world_to_devices, without a fault; the
// clipping window's place.
void check_corners(const PlotState& st, MappingCheck& c)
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
    const WorldRect& w = st.world;
    const WorldRect& r = st.clip;
    const bool inside = w.min.x <= r.min.x && r.max.x <= w.max.x && w.min.y <= r.min.y && r.max.y <= w.max.y;
    c.harmless = clean && !std::fetestexcept(FE_INVALID | FE_OVERFLOW | FE_DIVBYZERO);
    c.clip_inside = c.harmless && inside;
    std::fesetenv(&saved);
}
#endif

// The same real, bit for bit: its significand and its sign and exponent, the first ten
// bytes of both reals (the padding of the slot aside); compared as bytes, so that a
// signalling not-a-number is not loaded.
bool same_real(const Extended& a, const Extended& b) { return std::memcmp(&a, &b, 10) == 0; }

bool same_rect(const WorldRect& a, const WorldRect& b)
{
    return same_real(a.min.x, b.min.x) && same_real(a.min.y, b.min.y) && same_real(a.max.x, b.max.x) &&
           same_real(a.max.y, b.max.y);
}

bool same_transform(const DevTransform& a, const DevTransform& b)
{
    return same_real(a.off_x, b.off_x) && same_real(a.off_y, b.off_y) && same_real(a.scale_x, b.scale_x) &&
           same_real(a.scale_y, b.scale_y);
}

}  // namespace

void remake_mapping_check()
{
    const PlotState& st = plot_state;
    MappingCheck& c = mapping_check;
    c = MappingCheck{};
    c.plotter_on = st.plotter_on;
    std::memcpy(&c.world, &st.world, sizeof(WorldRect));
    std::memcpy(&c.clip, &st.clip, sizeof(WorldRect));
    std::memcpy(&c.screen_xf, &st.screen_xf, sizeof(DevTransform));
    std::memcpy(&c.plot_xf, &st.plot_xf, sizeof(DevTransform));
    region_coder(st.clip, c.coder);
#ifdef INTERSECT_HARDWARE_EXTENDED
    check_corners(st, c);
#endif
    c.checked = true;
}

void verify_mapping_check()
{
    const PlotState& st = plot_state;
    const MappingCheck& c = mapping_check;
    const bool same = c.plotter_on == st.plotter_on && same_rect(c.world, st.world) && same_rect(c.clip, st.clip) &&
                      same_transform(c.screen_xf, st.screen_xf) &&
                      (!st.plotter_on || same_transform(c.plot_xf, st.plot_xf));
    if (!same) {
        std::fputs(
            "the world window, clipping window, transforms or plotter switch changed without "
            "plot_mapping_changed()\n",
            stderr);
        std::abort();
    }
}
