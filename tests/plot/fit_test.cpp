/*
 * Checks how a drawing scale becomes a world window, how that window is fitted into the screen and
 * plotter areas, and how points are then mapped to device units. Everything passes through the
 * global plot_state: a test sets inputs there, calls the fitting functions and reads the
 * transforms and views back. Exact results are compared bit for bit with values from the MPFR
 * reference, device points as integers.
 */
#include <gtest/gtest.h>

#include "plot/fit.h"
#include "plot/plot_state.h"
#include "tests/support/mpfr_ref.h"

namespace {

class WorldFit : public ::testing::Test {
protected:
    void SetUp() override
    {
        // plot_state is global, so it is reset here to keep one test's settings out of the next.
        plot_state = PlotState{};
        plot_state.aspect = 1.0_ext;
        plot_state.world.min = {-20.0_ext, -20.0_ext};
    }

    // The driver's window and areas with the plotter on a given area.
    void fit_both(int16_t plot_width, int16_t plot_height)
    {
        plot_state.plotter_on = true;
        set_world_from_scale(0.5_ext);
        set_default_screen_area();
        // The plot size has to be in place before set_default_plot_area, which derives the area
        // from it, and the areas before fit_devices.
        plot_state.plot_width = plot_width;
        plot_state.plot_height = plot_height;
        set_default_plot_area();
        fit_devices();
    }

    static DevPoint screen_of(Vec2 p)
    {
        DevPoint s{}, q{};
        world_to_devices(p, s, q);
        return s;
    }
    static DevPoint plotter_of(Vec2 p)
    {
        DevPoint s{}, q{};
        world_to_devices(p, s, q);
        return q;
    }
};

#define EXPECT_POINT(p, X, Y)     \
    do {                          \
        const DevPoint pt_ = (p); \
        EXPECT_EQ(pt_.x, X);      \
        EXPECT_EQ(pt_.y, Y);      \
    } while (0)

TEST_F(WorldFit, WindowFromScaleAgreesWithMpfr)
{
    for (const char* s : {"0.5", "1.0", "2.0", "0.3", "7.25"}) {
        const Extended scale = ref_decimal(s);
        set_world_from_scale(scale);
        // The reference repeats the calculation in a fixed order, because a regrouped formula
        // could round differently and fail the bit comparison.
        const Ref k = Ref(7910.0_ext) / Ref(10860.0_ext);
        const Ref w = Ref(ref_decimal("9.85")) / (Ref(scale) * k);
        const Ref h = Ref(ref_decimal("9.85")) / Ref(scale);
        EXPECT_TRUE(same_bits(plot_state.world_width, (w * Ref(2.0_ext)).ext())) << s;
        EXPECT_TRUE(same_bits(plot_state.world_height, (h * Ref(2.0_ext)).ext())) << s;
        EXPECT_TRUE(same_bits(plot_state.world.max.x, (w * Ref(2.0_ext) + Ref(-20.0_ext)).ext())) << s;
        EXPECT_TRUE(same_bits(plot_state.clip.max.y, plot_state.world.max.y)) << s;
        EXPECT_TRUE(same_bits(plot_state.clip.min.x, -20.0_ext)) << s;
    }
}

TEST_F(WorldFit, WorkedWindowSizes)
{
    // The height is 2 * 9.85 / s and the width is that times 10860 / 7910: for s = 0.5, 39.4 and
    // about 54.094.
    const struct {
        Extended s;
        double width, height;
    } cases[] = {{0.5_ext, 54.0940581542351454, 39.4},
                 {1.0_ext, 27.0470290771175727, 19.7},
                 {2.0_ext, 13.5235145385587863, 9.85}};
    for (const auto& c : cases) {
        set_world_from_scale(c.s);
        EXPECT_NEAR(double(plot_state.world_width), c.width, 1e-14);
        EXPECT_NEAR(double(plot_state.world_height), c.height, 1e-14);
        EXPECT_NEAR(double(plot_state.world_width / plot_state.world_height), 10860.0 / 7910.0, 1e-15);
    }
    set_world_from_scale(0.5_ext);
    EXPECT_NEAR(double(plot_state.world.max.x), 34.0940581542351454, 1e-14);
    EXPECT_NEAR(double(plot_state.world.max.y), 19.4, 1e-14);
}

TEST_F(WorldFit, ScreenWidthFitOfTheDefaultWindow)
{
    fit_both(10860, 7910);
    const PlotState& st = plot_state;
    // The window's ratio, 1.373, exceeds the screen's 639 / 479 = 1.334, so the width limits the
    // scale: 639 / 54.094 = 11.8128. The height then takes 465.4 of 479 units, and half the
    // remainder, 6.8, truncates to a margin of 6 at top and bottom.
    EXPECT_POINT(st.screen_view.a, 0, 473);
    EXPECT_POINT(st.screen_view.b, 639, 6);
    EXPECT_EQ(st.screen_xf.off_x, 236);
    EXPECT_EQ(st.screen_xf.off_y, 237);
    EXPECT_NEAR(double(st.screen_xf.scale_x), 11.8128, 1e-4);
    EXPECT_TRUE(same_bits(st.screen_xf.scale_x, st.screen_xf.scale_y));
    EXPECT_TRUE(same_bits(st.screen_xf.scale_x, (Ref(639.0_ext) / Ref(st.world_width)).ext()));
    EXPECT_POINT(screen_of({0, 0}), 236, 237);
    EXPECT_POINT(screen_of({-20, -20}), 0, 473);
    // The top edge maps to 237 - 19.4 * 11.8128 + 0.5 = 8.3, hence 8, although the view ends at 6:
    // the margin and the offset were already truncated.
    EXPECT_POINT(screen_of(st.world.max), 639, 8);
}

TEST_F(WorldFit, PlotterFitOnTheRotatedArea)
{
    fit_both(10860, 7910);
    const PlotState& st = plot_state;
    EXPECT_POINT(st.plot_view.a, 0, 0);
    EXPECT_POINT(st.plot_view.b, 10860, 7910);
    EXPECT_EQ(st.plot_xf.off_x, 4015);
    EXPECT_EQ(st.plot_xf.off_y, 4015);
    EXPECT_NEAR(double(st.plot_xf.scale_x), 200.761, 1e-3);
    EXPECT_TRUE(same_bits(st.plot_xf.scale_x, st.plot_xf.scale_y));
    EXPECT_POINT(plotter_of({0, 0}), 4015, 4015);
    EXPECT_POINT(plotter_of({-20, -20}), 0, 0);
    // The offset lost its fraction, 4015.23 to 4015, so the far corner comes to 10859.77 and
    // 7909.77 and truncates to one unit short of the view.
    EXPECT_POINT(plotter_of(st.world.max), 10859, 7909);
}

TEST_F(WorldFit, PlotterFitOnTheUprightArea)
{
    fit_both(7910, 10860);
    const PlotState& st = plot_state;
    // The width fit uses 5761.3 of the 10860 units in height; half the rest, 2549.3, truncates to
    // 2549, and the upper edge is 10860 - 2549 = 8311.
    EXPECT_POINT(st.plot_view.a, 0, 2549);
    EXPECT_POINT(st.plot_view.b, 7910, 8311);
    EXPECT_EQ(st.plot_xf.off_x, 2924);
    EXPECT_EQ(st.plot_xf.off_y, 5473);
    EXPECT_NEAR(double(st.plot_xf.scale_x), 146.227, 1e-3);
    // Both the offset and the mapped value are truncated: the corner lands one below the view.
    EXPECT_POINT(plotter_of({-20, -20}), 0, 2548);
}

TEST_F(WorldFit, EqualRatiosTakeTheHeightFit)
{
    plot_state.world_width = 4.0_ext;
    plot_state.world_height = 3.0_ext;
    plot_state.screen_area = {{0, 300}, {400, 0}};
    fit_screen();
    // Both fits give 100 here, 300 / 3 and 400 / 4, so this checks the values but cannot show
    // which fit was chosen.
    EXPECT_EQ(plot_state.screen_xf.scale_y, 100);  // H / world_height
    EXPECT_POINT(plot_state.screen_view.a, 0, 300);
    EXPECT_POINT(plot_state.screen_view.b, 400, 0);
    // The fit also has to set the window's upper corner from its lower corner and size: -20 + 4 =
    // -16.
    EXPECT_EQ(plot_state.world.max.x, -16);
    EXPECT_EQ(plot_state.world.max.y, -17);
}

// Ratios equal once rounded, where the two fits part: 100/90 times 1.2 rounds to 4/3. The
// height fit gives y exactly 30 per unit and x 30 / 1.2 rounded below 25; the width fit
// would give x exactly 25 and y 25 * 1.2 rounded above 30.
TEST_F(WorldFit, EqualRatiosTakeTheHeightFitWhereTheFitsDiffer)
{
    plot_state.aspect = 1.2_ext;
    plot_state.world_width = 4.0_ext;
    plot_state.world_height = 3.0_ext;
    plot_state.screen_area = {{0, 90}, {100, 0}};
    // Without an exact tie after rounding, the checks below would not exercise the tie rule, so
    // the test stops here.
    ASSERT_TRUE(same_bits((100.0_ext / 90.0_ext) * 1.2_ext, 4.0_ext / 3.0_ext)) << "no tie";
    fit_screen();
    EXPECT_TRUE(same_bits(plot_state.screen_xf.scale_y, 30.0_ext));
    // This is 25 less one unit in the last place of a 64-bit mantissa.
    EXPECT_TRUE(same_bits(plot_state.screen_xf.scale_x, ref_hex("0xc.7ffffffffffffffp+1")));
    EXPECT_POINT(plot_state.screen_view.a, 0, 90);
    EXPECT_POINT(plot_state.screen_view.b, 100, 0);
}

TEST_F(WorldFit, HeightFitCentresAcross)
{
    // A tall world on a wide screen with non-square pixels.
    plot_state.aspect = 0.8_ext;
    plot_state.world.min = {0, 0};
    plot_state.world_width = 10.0_ext;
    plot_state.world_height = 10.0_ext;
    plot_state.screen_area = {{0, 479}, {639, 0}};
    fit_screen();
    const PlotState& st = plot_state;
    const Ref sy = Ref(479.0_ext) / Ref(10.0_ext);
    const Ref sx = sy / Ref(0.8_ext);
    // The x scale is 47.9 / 0.8 = 59.875, so the world is 598.75 wide and half of the remaining
    // 40.25 truncates to a margin of 20. As the window starts at 0, that margin is also the x
    // offset.
    const Ref m_ref = (Ref(639.0_ext) - sx * Ref(10.0_ext)) / Ref(2.0_ext);
    const int m = int(m_ref.trunc());
    EXPECT_TRUE(same_bits(st.screen_xf.scale_y, sy.ext()));
    EXPECT_TRUE(same_bits(st.screen_xf.scale_x, sx.ext()));
    EXPECT_POINT(st.screen_view.a, int16_t(m), 479);
    EXPECT_POINT(st.screen_view.b, int16_t(639 - int(m)), 0);
    EXPECT_EQ(st.screen_xf.off_x, int(m));
    EXPECT_EQ(st.screen_xf.off_y, 479);
}

TEST_F(WorldFit, MappingClampsAndTruncatesTowardZero)
{
    fit_both(10860, 7910);
    const PlotState& st = plot_state;
    // Beyond the window: mapped as the nearest boundary point.
    EXPECT_POINT(screen_of({1000, 0}), screen_of({st.world.max.x, 0}).x, screen_of({st.world.max.x, 0}).y);
    // The point is clamped to the window's top-left corner, (-20, 19.4), before it is scaled.
    EXPECT_POINT(screen_of({-1000, 1000}), 0, 8);
    EXPECT_POINT(plotter_of({1000, -1000}), 10859, 0);

    // Screen values of -0.7 and -1.7 become -0.2 and -1.2 with the 0.5 and truncate to 0 and -1.
    plot_state.screen_xf = {-0.7_ext, 0.0_ext, 1.0_ext, 1.0_ext};
    // With unit scales and the origin inside the window, the offset alone decides the result;
    // rounding down would give -1 and -2 instead of 0 and -1.
    plot_state.world = {{-10, -10}, {10, 10}};
    EXPECT_EQ(screen_of({0, 0}).x, 0);
    plot_state.screen_xf.off_x = -1.7_ext;
    EXPECT_EQ(screen_of({0, 0}).x, -1);
}

TEST_F(WorldFit, PlotterPointUntouchedWhenThePlotterIsOff)
{
    fit_both(10860, 7910);
    plot_state.plotter_on = false;
    // The odd starting values reveal any write: with the plotter on, (1, 1) would map to 4215,
    // 4215.
    DevPoint s{}, q{-123, 456};
    world_to_devices({1, 1}, s, q);
    EXPECT_POINT(q, -123, 456);
}

TEST_F(WorldFit, DefaultAreas)
{
    // A larger display must not enlarge the default screen area, which stays 640 by 480 with its
    // first corner at the lower left. The plot size is left as reset, which gives an empty plot
    // area.
    plot_state.max_x = 1023;
    plot_state.max_y = 767;
    set_default_screen_area();
    EXPECT_POINT(plot_state.screen_area.a, 0, 479);
    EXPECT_POINT(plot_state.screen_area.b, 639, 0);
    set_default_plot_area();
    EXPECT_POINT(plot_state.plot_area.a, 0, 0);
    EXPECT_POINT(plot_state.plot_area.b, 0, 0);
}

}  // namespace
