// What the library does where its callers never go (docs/robustness.md): the
// bound of the clipping loop near a corner, a scale of zero or below, tick steps of zero
// or below. Each case that could loop runs in a child under an alarm, so a fault shows as
// a failure, not as a hung test.
#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/system/fp_traps.h"
#include "plot/clip.h"
#include "plot/fit.h"
#include "plot/real6.h"
#include "plot/ticks.h"
#include "tests/support/ext_math.h"
#include "tests/support/mpfr_ref.h"
#include "tests/support/screen_fixture.h"

namespace {

// Segments through a corner of (0, 0)-(10, 10), found by search: 80-bit end points on a
// line that passes the corner within rounding distance. In the first four p1 lies beyond
// the corner and bounces; in the last four p2 does, after p1 has been clipped normally.
const WorldRect unit_window = {{0, 0}, {10, 10}};
const struct CornerCase {
    const char* corner;
    Vec2 p1, p2;
    Vec2 at;          // the corner
    bool second_end;  // p2 is the end that bounces
} corner_cases[] = {
    {"upper left",
     {ref_hex("-0xe.896dd2934bb1ecep+0"), ref_hex("0xc.4ac6f2d522f5f68p+1")},
     {ref_hex("0x9.3b6f997a0a4d8e1p-1"), ref_hex("0xa.bcdd0a02cddf6f6p-1")},
     {0, 10},
     false},
    {"upper right",
     {ref_hex("0xc.44b6e949a5d8f67p+1"), ref_hex("0xc.4ac6f2d522f5f68p+1")},
     {ref_hex("0xa.c4906685f5b271fp-1"), ref_hex("0xa.bcdd0a02cddf6f6p-1")},
     {10, 10},
     false},
    {"lower left",
     {ref_hex("-0xe.03e52f4a0643ec3p+0"), ref_hex("-0xe.117d9a3a1f56103p-3")},
     {ref_hex("0xa.56a554bbe3dce6cp+0"), ref_hex("0xa.60acb1e9c6cea5p-3")},
     {0, 0},
     false},
    {"lower right",
     {ref_hex("0xc.1253bc7e6aa3ec9p+1"), ref_hex("-0xf.ca2c570c9914aabp+0")},
     {ref_hex("0xf.5e54e9477bc03f9p-1"), ref_hex("0xa.5768c47659be329p-2")},
     {10, 0},
     false},
    {"upper left, second end",
     {ref_hex("0xe.a2653c92bf6c1b7p+0"), ref_hex("-0xd.0718a7c14928032p+0")},
     {ref_hex("-0xf.e13ffbdc20313f1p-1"), ref_hex("0xb.3f34dd610142b36p+1")},
     {0, 10},
     true},
    {"upper right, second end",
     {ref_hex("-0x9.44ca79257ed836ep-1"), ref_hex("-0xd.0718a7c14928032p+0")},
     {ref_hex("0x8.f84ffef7080c4fcp+1"), ref_hex("0xb.3f34dd610142b36p+1")},
     {10, 10},
     true},
    {"lower left, second end",
     {ref_hex("0xe.a2653c92bf6c1b7p+0"), ref_hex("0xb.838c53e0a494019p+1")},
     {ref_hex("-0xf.e13ffbdc20313f1p-1"), ref_hex("-0xc.7e69bac2028566dp+0")},
     {0, 0},
     true},
    {"lower right, second end",
     {ref_hex("-0x9.44ca79257ed836ep-1"), ref_hex("0xb.838c53e0a494019p+1")},
     {ref_hex("0x8.f84ffef7080c4fcp+1"), ref_hex("-0xc.7e69bac2028566dp+0")},
     {10, 0},
     true},
};

// The clipping loop as the method states it, without a bound, in MPFR arithmetic rounded
// like the 80-bit operations: the number of moves before it stops, or -1 when its state
// (both ends and their codes) repeats, so that it would never stop.
int unbounded_moves(Vec2 p1, Vec2 p2, WorldRect r)
{
    const auto code = [&](const Ref& x, const Ref& y) {
        int c = 0;
        if (mpfr_greater_p(y.v, Ref(r.max.y).v))
            c = clip_above;
        else if (mpfr_less_p(y.v, Ref(r.min.y).v))
            c = clip_below;
        if (mpfr_greater_p(x.v, Ref(r.max.x).v))
            c |= clip_right;
        else if (mpfr_less_p(x.v, Ref(r.min.x).v))
            c |= clip_left;
        return c;
    };
    const Ref x1(p1.x), y1(p1.y), x2(p2.x), y2(p2.y);
    Ref ax = x1, ay = y1, bx = x2, by = y2;
    int c1 = code(ax, ay), c2 = code(bx, by);
    std::vector<std::array<Extended, 4>> seen;
    for (int moves = 0;; ++moves) {
        if ((c1 == 0 && c2 == 0) || (c1 & c2) != 0) return moves;
        const std::array<Extended, 4> state = {ax.ext(), ay.ext(), bx.ext(), by.ext()};
        for (const auto& s : seen) {
            if (same_bits(s[0], state[0]) && same_bits(s[1], state[1]) && same_bits(s[2], state[2]) &&
                same_bits(s[3], state[3]))
                return -1;
        }
        seen.push_back(state);
        const int k = c1 != 0 ? c1 : c2;
        Ref nx, ny;
        if (k & clip_above) {
            nx = x1 + ((x2 - x1) * (Ref(r.max.y) - y1)) / (y2 - y1);
            ny = Ref(r.max.y);
        } else if (k & clip_below) {
            nx = x1 + ((x2 - x1) * (Ref(r.min.y) - y1)) / (y2 - y1);
            ny = Ref(r.min.y);
        } else if (k & clip_right) {
            ny = y1 + ((y2 - y1) * (Ref(r.max.x) - x1)) / (x2 - x1);
            nx = Ref(r.max.x);
        } else {
            ny = y1 + ((y2 - y1) * (Ref(r.min.x) - x1)) / (x2 - x1);
            nx = Ref(r.min.x);
        }
        if (c1 != 0) {
            ax = nx, ay = ny, c1 = code(ax, ay);
        } else {
            bx = nx, by = ny, c2 = code(bx, by);
        }
    }
}

TEST(ClipCorner, WithoutTheBoundTheSegmentsBounceForever)
{
    for (const CornerCase& c : corner_cases) {
        EXPECT_EQ(unbounded_moves(c.p1, c.p2, unit_window), -1) << c.corner;
    }
    // The first one by hand: p1's crossing with the top edge lands just left of the
    // window, its crossing with the left edge just above it, and back again.
    const CornerCase& c = corner_cases[0];
    const Ref x1(c.p1.x), y1(c.p1.y), x2(c.p2.x), y2(c.p2.y);
    const Ref top_x = x1 + ((x2 - x1) * (Ref(10.0_ext) - y1)) / (y2 - y1);
    const Ref left_y = y1 + ((y2 - y1) * (Ref(0.0_ext) - x1)) / (x2 - x1);
    EXPECT_LT(top_x.ext(), 0.0_ext);
    EXPECT_GT(left_y.ext(), 10.0_ext);
    // An ordinary segment needs at most two moves per end, well within the bound.
    EXPECT_EQ(unbounded_moves({-2, 12}, {12, -2}, unit_window), 2);
    EXPECT_EQ(unbounded_moves({-5, 11}, {15, -1}, unit_window), 4);
    EXPECT_LE(2, clip_max_moves);
}

// The distance of p from the line through a and b, over the length of a-b, in MPFR.
Extended off_line(Vec2 p, Vec2 a, Vec2 b)
{
    mpfr_t t[6];
    for (auto& v : t) mpfr_init2(v, 256);
    ref_set(t[0], b.x);
    ref_set(t[1], a.x), mpfr_sub(t[0], t[0], t[1], MPFR_RNDN);                      // dx
    ref_set(t[1], b.y), ref_set(t[2], a.y), mpfr_sub(t[1], t[1], t[2], MPFR_RNDN);  // dy
    ref_set(t[2], p.x), ref_set(t[3], a.x), mpfr_sub(t[2], t[2], t[3], MPFR_RNDN);  // px
    ref_set(t[3], p.y), ref_set(t[4], a.y), mpfr_sub(t[3], t[3], t[4], MPFR_RNDN);  // py
    mpfr_mul(t[4], t[0], t[3], MPFR_RNDN), mpfr_mul(t[5], t[1], t[2], MPFR_RNDN), mpfr_sub(t[4], t[4], t[5], MPFR_RNDN);
    mpfr_hypot(t[5], t[0], t[1], MPFR_RNDN), mpfr_div(t[4], t[4], t[5], MPFR_RNDN), mpfr_abs(t[4], t[4], MPFR_RNDN);
    const Extended d = ref_get(t[4]);
    for (auto& v : t) mpfr_clear(v);
    return d;
}

// The bound ends each bouncing end on its corner: the segment stays visible (it crosses
// the window), and both results lie in the window and on the segment within rounding.
TEST(ClipCorner, TheBouncingEndIsPutOnTheCorner)
{
    for (const CornerCase& c : corner_cases) {
        const ChildResult r = run_in_child([&] {
            alarm(10);
            Vec2 p1 = c.p1, p2 = c.p2;
            bool visible = false;
            clip_segment(p1, p2, unit_window, visible);
            if (!visible) _exit(1);
            const Vec2 bounced = c.second_end ? p2 : p1;
            if (!same_bits(bounced.x, c.at.x) || !same_bits(bounced.y, c.at.y)) _exit(2);
            // The other end: unmoved inside, or moved onto an edge.
            const Vec2 other = c.second_end ? p1 : p2;
            const bool p2_inside = c.p2.x >= 0 && c.p2.x <= 10 && c.p2.y >= 0 && c.p2.y <= 10;
            if (p2_inside && (!same_bits(other.x, c.p2.x) || !same_bits(other.y, c.p2.y))) _exit(3);
            for (const Vec2 p : {p1, p2}) {
                if (p.x < 0 || p.x > 10 || p.y < 0 || p.y > 10) _exit(4);
                if (off_line(p, c.p1, c.p2) > 1e-15_ext) _exit(5);
            }
            _exit(0);
        });
        EXPECT_EQ(r.status, 0) << c.corner;
    }
}

// A rectangle whose min lies beyond its max cannot take the corner: such a segment is
// rejected rather than looping.
TEST(ClipCorner, AnInvertedRectangleEnds)
{
    const ChildResult r = run_in_child([] {
        alarm(10);
        Vec2 p1 = {-5, 5}, p2 = {15, 5};
        bool visible = true;
        clip_segment(p1, p2, {{10, 10}, {0, 0}}, visible);
        _exit(visible ? 1 : 0);
    });
    EXPECT_EQ(r.status, 0);
}

// A scale of zero is a division by zero (200); below zero, or NaN, an invalid operation
// (207). A positive scale too small for the window overflows (205, from the trap).
TEST(WorldFromScale, ScalesOfZeroAndBelowStop)
{
    const struct {
        const char* what;
        Extended scale;
        int status;  // 0: no stop
    } cases[] = {
        {"zero", 0.0_ext, 200},        {"negative zero", -0.0_ext, 200},
        {"negative", -0.5_ext, 207},   {"negative infinity", -ext_infinity(), 207},
        {"NaN", ext_quiet_nan(), 207}, {"smallest subnormal", ext_true_min(), 205},
        {"positive", 0.5_ext, 0},
    };
    for (const auto& c : cases) {
        const ChildResult r = run_in_child([&] {
            fp_traps_enable();
            plot_state = PlotState{};
            set_world_from_scale(c.scale);
            _exit(0);
        });
        EXPECT_EQ(r.status, c.status) << c.what;
        if (c.status != 0) {
            char head[32];
            std::snprintf(head, sizeof head, "Runtime error %03d at ", c.status);
            EXPECT_EQ(r.out.rfind(head, 0), 0u) << c.what << ": " << r.out;
        }
    }
}

using TickSteps = ScreenFixture;

Real6 real6(Extended v)
{
    Real6 r;
    real6_round(v, r);
    return r;
}

// A step of zero or below leaves its loops out; the loops of the other step draw as usual,
// the pen ends at 15, and nothing loops.
TEST_F(TickSteps, StepsOfZeroAndBelowDrawNoMarks)
{
    const struct {
        Extended minor, major;
        size_t marks;  // on the default window: 48 minor, 10 major
    } cases[] = {{2, 10, 58}, {2, 0, 48}, {2, -10, 48}, {0, 10, 10}, {-2, 10, 10}, {0, 0, 0}, {-2, -10, 0}};
    for (const auto& c : cases) {
        default_window();
        fit_devices();
        drawn();
        const ChildResult r = run_in_child([&] {
            alarm(10);
            draw_ticks(real6(0.3_ext), real6(c.minor), real6(c.major));
            record_flush();
            _exit(plot_state.pen == 15 ? 0 : 1);
        });
        EXPECT_EQ(r.status, 0) << double(c.minor) << " " << double(c.major);
        // Each mark is a colour, a move and a line in the log.
        EXPECT_EQ(drawn().size(), c.marks * 3) << double(c.minor) << " " << double(c.major);
    }
}

}  // namespace
