// The cut and the mapping of draw_world_line against the ones they replaced, kept as the
// reference (cut_reference.cpp): on millions of segments of every kind, the same cut ends
// bit for bit, the same verdict and the same device points; where the arithmetic faults
// (infinities, not-a-numbers, overflowing products, encodings the arithmetic never makes,
// windows that map beyond the 32-bit range), the same stop, run in children with the
// traps on, and again with the traps off.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <vector>

#include "platform/system/fp_traps.h"
#include "plot/clip.h"
#include "plot/fit.h"
#include "plot/plot_state.h"
#include "tests/plot/cut_reference.h"
#include "tests/plot/program_windows.h"
#include "tests/support/child_process.h"
#include "tests/support/emulator.h"
#include "tests/support/mpfr_ref.h"

namespace {

#ifdef NDEBUG
constexpr int scale = 1;  // the optimised builds: every case
#else
constexpr int scale = 4;  // debug and sanitizer builds: a quarter of them
#endif

Extended from_bits(bool negative, uint16_t exponent, uint64_t significand)
{
    return extended_from_bits({negative, exponent, significand});
}

// 1.5 times 2^e (e in the normal range), negative when asked.
Extended scaled(int e, bool negative = false) { return from_bits(negative, uint16_t(16383 + e), uint64_t(3) << 62); }

// The next real up (+1) or down (-1) from a finite v, by its bits.
Extended ulp_step(Extended v, int direction)
{
    ExtendedBits b = extended_bits(v);
    if (b.exponent == 0 && b.significand == 0) {
        return from_bits(direction < 0, 0, 1);
    }
    const bool away = (direction > 0) != b.negative;
    if (away) {
        if (b.significand == ~uint64_t(0)) {
            b.significand = uint64_t(1) << 63;
            ++b.exponent;
        } else {
            ++b.significand;
            if (b.exponent == 0 && (b.significand >> 63)) b.exponent = 1;
        }
    } else {
        if (b.exponent > 1 && b.significand == uint64_t(1) << 63) {
            b.significand = ~uint64_t(0);
            --b.exponent;
        } else {
            --b.significand;
            if (b.exponent == 1 && !(b.significand >> 63)) b.exponent = 0;
        }
    }
    return extended_from_bits(b);
}

// One window set-up: the world window, the clipping window, the transforms, the switch.
struct WindowSetup {
    const char* name;
    WorldRect world, clip;
    DevTransform screen_xf, plot_xf;
    bool plotter_on;
    bool draws = true;  // some segments are visible
};

// The program's: scale 0.5, corner (-20, -20), the default areas, the fit.
WindowSetup program_setup(bool plotter_on)
{
    set_program_windows(plotter_on);
    const PlotState& st = plot_state;
    return {plotter_on ? "program, plotter on" : "program, plotter off",
            st.world,
            st.clip,
            st.screen_xf,
            st.plot_xf,
            plotter_on};
}

// A window whose visible points map beyond the 32-bit range: every drawn segment stops.
WindowSetup wide_scale_setup()
{
    WindowSetup s = program_setup(true);
    s.name = "corners beyond the 32-bit range";
    s.plot_xf.scale_x = 1e12_ext;
    s.screen_xf.scale_y = 1e12_ext;
    return s;
}

std::vector<WindowSetup> setups()
{
    std::vector<WindowSetup> all = {program_setup(true), program_setup(false)};
    const WindowSetup program = all[0];
    WindowSetup ten = program;
    ten.name = "(0,0)-(10,10), clip = world";
    ten.world = ten.clip = {{0, 0}, {10, 10}};
    all.push_back(ten);
    WindowSetup smaller_clip = program;
    smaller_clip.name = "clip inside the world window";
    smaller_clip.clip = {{-10, -5}, {20, 10}};
    all.push_back(smaller_clip);
    WindowSetup wider_clip = program;
    wider_clip.name = "clip beyond the world window";
    wider_clip.clip = {{-30, -25}, {40, 30}};
    all.push_back(wider_clip);
    WindowSetup inverted = program;
    inverted.name = "clip whose min lies beyond its max";
    inverted.clip = {{10, 8}, {-10, -8}};
    inverted.draws = false;
    all.push_back(inverted);
    WindowSetup flat = program;
    flat.name = "clip of no height";
    flat.clip = {{-10, 3}, {10, 3}};
    all.push_back(flat);
    WindowSetup tiny = program;
    tiny.name = "tiny window about the origin";
    tiny.world = tiny.clip = {{scaled(-9966, true), scaled(-9965, true)}, {scaled(-9964), scaled(-9966)}};
    all.push_back(tiny);
    WindowSetup zero_corner = program;
    zero_corner.name = "window from -0";
    zero_corner.world = zero_corner.clip = {{-0.0_ext, -0.0_ext}, {from_bits(false, 0, uint64_t(1) << 20), 5.0_ext}};
    all.push_back(zero_corner);
    return all;
}

void apply(const WindowSetup& s)
{
    PlotState& st = plot_state;
    st.world = s.world;
    st.clip = s.clip;
    st.screen_xf = s.screen_xf;
    st.plot_xf = s.plot_xf;
    st.plotter_on = s.plotter_on;
    plot_mapping_changed();
}

struct Case {
    Vec2 a, b;
};

// The result of either side, as text: the verdict, the cut ends' bits, the device points.
bool same_point(const Vec2& p, const Vec2& q) { return same_bits(p.x, q.x) && same_bits(p.y, q.y); }
bool same_dev(DevPoint p, DevPoint q) { return p.x == q.x && p.y == q.y; }

// The same verdict, cut ends and, for a visible segment, device points.
bool same_result(const CutSegment& c, const CutSegment& r, bool plotter_on)
{
    if (c.visible != r.visible || !same_point(c.a, r.a) || !same_point(c.b, r.b)) return false;
    if (!c.visible) return true;
    return same_dev(c.sa, r.sa) && same_dev(c.sb, r.sb) &&
           (!plotter_on || (same_dev(c.pa, r.pa) && same_dev(c.pb, r.pb)));
}

std::string describe(const CutSegment& c, bool plotter_on)
{
    char text[256];
    const ExtendedBits ax = extended_bits(c.a.x), ay = extended_bits(c.a.y), bx = extended_bits(c.b.x),
                       by = extended_bits(c.b.y);
    int n =
        std::snprintf(text, sizeof text, "%d %d%04x%016llx %d%04x%016llx %d%04x%016llx %d%04x%016llx", c.visible,
                      ax.negative, ax.exponent, (unsigned long long)ax.significand, ay.negative, ay.exponent,
                      (unsigned long long)ay.significand, bx.negative, bx.exponent, (unsigned long long)bx.significand,
                      by.negative, by.exponent, (unsigned long long)by.significand);
    if (c.visible) {
        n += std::snprintf(text + n, sizeof text - size_t(n), " s %d %d %d %d", c.sa.x, c.sa.y, c.sb.x, c.sb.y);
        if (plotter_on) {
            std::snprintf(text + n, sizeof text - size_t(n), " p %d %d %d %d", c.pa.x, c.pa.y, c.pb.x, c.pb.y);
        }
    }
    return text;
}

CutSegment ours(const Case& k)
{
    CutSegment c;
    c.sa = c.pa = c.sb = c.pb = {-1, -1};
    cut_and_map(k.a, k.b, c);
    return c;
}

// The old road: the old cut, then both ends mapped by the old mapping.
CutSegment reference(const Case& k)
{
    CutSegment c;
    c.sa = c.pa = c.sb = c.pb = {-1, -1};
    c.a = k.a;
    c.b = k.b;
    reference_clip_segment(c.a, c.b, plot_state.clip, c.visible);
    reference_world_to_devices(c.a, c.sa, c.pa);
    reference_world_to_devices(c.b, c.sb, c.pb);
    c.mapped = true;
    return c;
}

// The kinds of segment, drawn in turn, against window r (numbers only, none that faults).
class Generator {
public:
    Generator(const WorldRect& r, uint64_t seed) : r_(r), rng_(seed)
    {
        w_ = double(r.max.x) - double(r.min.x);
        h_ = double(r.max.y) - double(r.min.y);
    }

    Case next(uint64_t i)
    {
        switch (i % 8) {
        case 0: return {random_point(), random_point()};
        case 1: return {edge_point(), edge_point()};
        case 2: return {edge_point(), random_point()};
        case 3: return corner_case();
        case 4: return parallel_case();
        case 5: {
            const Vec2 p = pick(3) ? edge_point() : random_point();
            return {p, p};
        }
        case 6: return tiny_case();
        default: return huge_case();
        }
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
    Extended around_x() { return Extended(double(r_.min.x) + uniform(-w_, 2 * w_)); }
    Extended around_y() { return Extended(double(r_.min.y) + uniform(-h_, 2 * h_)); }
    Vec2 random_point() { return {around_x(), around_y()}; }

    // An edge's value, a few ulps beside it, or a random coordinate.
    Extended near(Extended lo, Extended hi, Extended random)
    {
        Extended v = pick(2) ? lo : hi;
        switch (pick(6)) {
        case 0: return random;
        case 1: return v;
        default: {
            const int steps = pick(3) + 1;
            const int direction = pick(2) ? 1 : -1;
            for (int s = 0; s < steps; ++s) v = ulp_step(v, direction);
            return v;
        }
        }
    }
    Vec2 edge_point() { return {near(r_.min.x, r_.max.x, around_x()), near(r_.min.y, r_.max.y, around_y())}; }

    // Through a corner, or within a few ulps of one, at a random slope.
    Case corner_case()
    {
        const Vec2 c = {near(r_.min.x, r_.max.x, r_.min.x), near(r_.min.y, r_.max.y, r_.min.y)};
        const double angle = uniform(0, 6.283185307179586);
        const Extended dx = Extended(std::cos(angle) * w_), dy = Extended(std::sin(angle) * h_);
        const Extended t1 = Extended(uniform(0.01, 3)), t2 = Extended(uniform(0.01, 3));
        return {{c.x + t1 * dx, c.y + t1 * dy}, {c.x - t2 * dx, c.y - t2 * dy}};
    }

    // Horizontal or vertical, on an edge, beside it, inside or outside.
    Case parallel_case()
    {
        if (pick(2)) {
            const Extended y = near(r_.min.y, r_.max.y, around_y());
            return {{around_x(), y}, {around_x(), y}};
        }
        const Extended x = near(r_.min.x, r_.max.x, around_x());
        return {{x, around_y()}, {x, around_y()}};
    }

    // A segment a few ulps to a millionth of the window long, near an edge or anywhere.
    Case tiny_case()
    {
        const Vec2 p = pick(2) ? edge_point() : random_point();
        const Extended d = Extended(std::ldexp(1.0, -pick(60)) * w_ * 1e-6);
        const Extended e = Extended(std::ldexp(1.0, -pick(60)) * h_ * 1e-6);
        Vec2 q = {p.x + (pick(2) ? d : -d), p.y + (pick(2) ? e : -e)};
        if (pick(4) == 0) q = {ulp_step(p.x, 1), ulp_step(p.y, -1)};
        return {p, q};
    }

    // Ends far out (up to 1e2000, whose products still fit), or one far and one near.
    Case huge_case()
    {
        auto far = [&] {
            const int exponent = pick(6640) + 1;
            Extended v = from_bits(pick(2) != 0, uint16_t(16383 + exponent), (uint64_t(1) << 63) | (rng_() >> 1));
            return v;
        };
        Vec2 a = {far(), far()};
        Vec2 b = pick(2) ? Vec2{far(), far()} : random_point();
        if (pick(3) == 0) a.y = around_y();
        return {a, b};
    }

    WorldRect r_;
    std::mt19937_64 rng_;
    double w_, h_;
};

TEST(CutDifferential, EveryKindOfSegmentMatchesTheOldCutAndMapping)
{
    // Under an emulator (a cross-build's tests) a twentieth again: its time limit is the same.
    const long per_setup = 1000000 / scale / (emulator_command.empty() ? 1 : 20);
    for (const WindowSetup& s : setups()) {
        apply(s);
        Generator gen(s.clip, 21);
        long mismatches = 0, visible = 0;
        for (long i = 0; i < per_setup; ++i) {
            const Case k = gen.next(uint64_t(i));
            const CutSegment o = ours(k);
            const CutSegment r = reference(k);
            visible += r.visible;
            // Left unmapped only when rejected (the reference mapped it without a stop).
            if (!o.mapped) {
                EXPECT_FALSE(o.visible) << s.name << " case " << i;
            }
            if (!same_result(o, r, s.plotter_on) && ++mismatches <= 5) {
                ADD_FAILURE() << s.name << " case " << i << ":\n ours      " << describe(o, s.plotter_on)
                              << "\n reference " << describe(r, s.plotter_on);
            }
        }
        EXPECT_EQ(mismatches, 0) << s.name;
        // The kinds reach both verdicts in every set-up that can draw.
        if (!s.draws) {
            EXPECT_EQ(visible, 0) << s.name;
            continue;
        }
        EXPECT_GT(visible, per_setup / 10) << s.name;
        EXPECT_LT(visible, per_setup - per_setup / 10) << s.name;
    }
}

// Values that fault or that only faulting arithmetic could turn into numbers.
std::vector<Extended> hostile_values()
{
    return {
        from_bits(false, 0x7FFF, uint64_t(1) << 63),    // +infinity
        from_bits(true, 0x7FFF, uint64_t(1) << 63),     // -infinity
        from_bits(false, 0x7FFF, 0xC000000000000000u),  // quiet NaN
        from_bits(true, 0x7FFF, 0xC000000000000001u),   // quiet NaN, negative
        from_bits(false, 0x7FFF, 0xA000000000000000u),  // signalling NaN
        from_bits(false, 0x4000, 0x4000000000000000u),  // unnormal
        from_bits(false, 0, 0x8000000000000000u),       // pseudo-denormal
        from_bits(false, 0x7FFE, ~uint64_t(0)),         // the largest real
        from_bits(true, 0x7FF0, 0x9000000000000000u),   // products overflow
        scaled(13288),
        scaled(13288, true),
        5.0_ext,
        -30.0_ext,
        from_bits(false, 0, uint64_t(1) << 20),  // a denormal
    };
}

// A child's verdict: its status, its message without the code location, its result.
std::string child_verdict(const std::function<void()>& body)
{
    const ChildResult r = run_in_child([&] {
        dup2(open("/dev/null", O_WRONLY), 2);  // the stop's line for people
        body();
    });
    std::string out = r.out;
    const std::string at = " at ";
    if (const size_t p = out.find(at); out.rfind("Runtime error ", 0) == 0 && p != std::string::npos) {
        out = out.substr(0, p);
    }
    return std::to_string(r.status) + " " + out;
}

void write_result(const CutSegment& c, bool plotter_on)
{
    const std::string text = describe(c, plotter_on);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

TEST(CutDifferential, FaultsStopTheSameWayWithTheTrapsOn)
{
    const std::vector<Extended> values = hostile_values();
    std::vector<WindowSetup> all = setups();
    all.push_back(wide_scale_setup());
    std::mt19937_64 rng(21);
    const int count = 3000 / scale / (emulator_command.empty() ? 1 : 10);  // every child emulated
    int stopped = 0;
    for (int i = 0; i < count; ++i) {
        const WindowSetup& s = all[size_t(i) % all.size()];
        apply(s);
        auto value = [&](Extended near) {
            const int k = std::uniform_int_distribution<int>(0, int(values.size()) + 3)(rng);
            return k < int(values.size()) ? values[size_t(k)] : near;
        };
        const Case k = {{value(s.clip.min.x - 1), value(s.clip.min.y + 1)},
                        {value(s.clip.max.x + 1), value(s.clip.max.y - 1)}};
        const std::string o = child_verdict([&] { write_result(ours(k), s.plotter_on); });
        const std::string r = child_verdict([&] { write_result(reference(k), s.plotter_on); });
        EXPECT_EQ(o, r) << s.name << " case " << i;
        stopped += o.rfind("200 ", 0) != 0;
        // With the traps off, as a caller may run the library: the not-a-numbers flow on,
        // and the same results or the same stops (the mapping's range test) must follow.
        const std::string om = child_verdict([&] {
            const FpTrapsMasked masked;
            write_result(ours(k), s.plotter_on);
        });
        const std::string rm = child_verdict([&] {
            const FpTrapsMasked masked;
            write_result(reference(k), s.plotter_on);
        });
        EXPECT_EQ(om, rm) << s.name << " case " << i << ", traps off";
    }
    EXPECT_GT(stopped, count / 4);  // the stops are there to compare
}

}  // namespace
