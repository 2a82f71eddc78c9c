#include <gtest/gtest.h>

#include <algorithm>

#include "plot/clip.h"
#include "plot/convert.h"
#include "plot/fit.h"
#include "plot/frame.h"
#include "plot/real6.h"
#include "plot/text_block.h"
#include "plot/ticks.h"
#include "tests/support/ext_math.h"
#include "tests/support/screen_fixture.h"

namespace {

using Drawing = ScreenFixture;

Real6 real6(Extended v)
{
    Real6 r;
    real6_round(v, r);
    return r;
}

void driver_ticks() { draw_ticks(real6(0.3_ext), real6(2.0_ext), real6(10.0_ext)); }

// The positions of the marks drawn, as the first device coordinate of each move.
std::vector<std::string> moves(const Lines& lines)
{
    std::vector<std::string> m;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(m),
                 [](const std::string& l) { return l.rfind("move_to", 0) == 0; });
    return m;
}

TEST_F(Drawing, AxesOfAWindowWithoutTheOriginLieOnTheFrame)
{
    plot_state.aspect = 1.0_ext;
    plot_state.world.min = {5, 5};
    plot_state.world_width = 10;
    plot_state.world_height = 7;
    set_default_screen_area();
    fit_devices();
    draw_frame();
    const Lines frame = drawn();
    draw_axes();
    const Lines axes = drawn();
    ASSERT_EQ(frame.size(), 9u);
    ASSERT_EQ(axes.size(), 6u);
    // The frame starts at the lower-left corner; the x axis runs along the bottom edge
    // (the frame's first stroke) and the y axis along the left edge (its last stroke).
    EXPECT_EQ(axes[0], frame[0]);
    EXPECT_EQ(axes[2], frame[2]);
    EXPECT_EQ(axes[3], frame[0]);
    EXPECT_EQ(axes[5].substr(8), frame[6].substr(8));  // "line_to " + the top-left corner
    EXPECT_EQ(plot_state.pen, 8);
}

TEST_F(Drawing, TextBlockShowsCountLinesAndNoMore)
{
    TextBlock block{};
    for (int i = 0; i < text_block_lines; ++i) text_assign("line " + std::to_string(i + 1), block.lines[i]);
    const struct {
        int16_t count;
        size_t shown;
    } cases[] = {{0, 0}, {-3, 0}, {1, 1}, {6, 6}, {10, 10}, {12, 10}, {32767, 10}};
    for (const auto& c : cases) {
        show_text_block(block, c.count);
        const Lines lines = drawn();
        ASSERT_EQ(lines.size(), c.shown + 1) << c.count;
        EXPECT_EQ(lines[0], "set_color 15");
        for (size_t i = 0; i < c.shown; ++i) {
            EXPECT_EQ(lines[i + 1], "text_at 1 " + std::to_string(10 * i) + " \"line " + std::to_string(i + 1) + "\"");
        }
    }
}

TEST_F(Drawing, TickMarksOfTheDefaultWindow)
{
    default_window();
    fit_devices();
    driver_ticks();
    const Lines lines = drawn();
    EXPECT_EQ(lines.size(), 58u * 3);
    EXPECT_EQ(plot_state.pen, 15);
}

TEST_F(Drawing, TickLoopsStopBeforeTheirMargins)
{
    // ymin = -18.05: the negative minor loop on y keeps minor_len (0.1) from the edge and
    // stops at -16, while the x axis with xmin = -18.05 gets its mark at -18.
    default_window();
    plot_state.world.min = {-18.05_ext, -18.05_ext};
    fit_devices();
    driver_ticks();
    const Lines m = moves(drawn());
    const auto x_mark = [](Extended v) {
        return int(trunc_to_int32(v * plot_state.screen_xf.scale_x + plot_state.screen_xf.off_x + 0.5_ext));
    };
    const auto y_mark = [](Extended v) {
        return int(trunc_to_int32(plot_state.screen_xf.off_y - v * plot_state.screen_xf.scale_y + 0.5_ext));
    };
    const auto has_x = [&](Extended v) {
        const std::string prefix = "move_to " + std::to_string(x_mark(v)) + " ";
        return std::any_of(m.begin(), m.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    };
    const auto has_y = [&](Extended v) {
        std::string suffix = " ";
        suffix += std::to_string(y_mark(v));
        return std::any_of(m.begin(), m.end(), [&](const std::string& l) {
            return l.size() > suffix.size() && l.compare(l.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                   l.rfind("move_to " + std::to_string(x_mark(-0.1_ext)), 0) == 0;
        });
    };
    EXPECT_TRUE(has_x(-18));
    EXPECT_TRUE(has_y(-16));
    EXPECT_FALSE(has_y(-18));
}

TEST_F(Drawing, MarksAtTheEdgeAreNotDrawn)
{
    // A window whose right edge lies exactly on a major mark, and one 0.002 beyond it.
    for (const auto& [xmax, marks] : {std::pair{30.0_ext, 3}, std::pair{30.002_ext, 4}}) {
        plot_state.aspect = 1.0_ext;
        plot_state.world.min = {-1, -1};
        plot_state.world_width = xmax + 1;
        plot_state.world_height = 2;
        set_default_screen_area();
        fit_devices();
        // With a minor step of 100 every loop but the positive major one on x draws only its
        // mark at the origin: seven of them.
        draw_ticks(real6(0.3_ext), real6(100.0_ext), real6(10.0_ext));
        EXPECT_EQ(drawn().size(), size_t(marks + 7) * 3) << double(xmax);
    }
}

// Each of the eight loops with its bound reached exactly: a mark at the bound itself is
// not drawn, a mark one unit in the last place inside it is. The window's edges lie the
// margin (the minor half-length for the last loop) beyond a mark, so that the bound, the
// edge less or plus that margin, is the mark's position exactly.
TEST_F(Drawing, TickLoopsEndWhereTheirBoundIsReachedExactly)
{
    const auto nearest = [](Extended v) {
        Real6 r;
        real6_round(v, r);
        return real6_widen(r);
    };
    const Extended margin = nearest(0.001L);
    const Extended minor_len = nearest(nearest(0.3L) * nearest(Extended(1) / Extended(3)));
    const Extended up = ext_infinity();
    const Extended down = -ext_infinity();
    struct Window {
        Extended xmin, xmax, ymin, ymax;
    };
    // Marks at 0..20 on x above, 0..-20 below; 0..10 on y above, 0..-10 (-8 for the last
    // loop) below.
    const Window exact_margins{-(20 + margin), 30 + margin, -(10 + margin), 10 + margin};
    const Window exact_minor_len{-(20 + margin), 30 + margin, -(8 + minor_len), 10 + margin};
    const struct {
        const char* what;
        Window w;
        size_t marks;
    } cases[] = {
        // Loops 1 to 8: 3 + 15 + 2 + 10 + 1 + 5 + 1 + 5 marks, none at 30, -20, 10 or -10.
        {"loops 1 to 7 at their bounds", exact_margins, 42},
        {"loops 1 to 7 one unit inside",
         {ext_nextafter(exact_margins.xmin, down), ext_nextafter(exact_margins.xmax, up),
          ext_nextafter(exact_margins.ymin, down), ext_nextafter(exact_margins.ymax, up)},
         49},
        // Loop 7 ends at 0 (-10 lies beyond -8.1), loop 8 before -8: 4 marks.
        {"loop 8 at its bound", exact_minor_len, 41},
        {"loop 8 one unit inside",
         {exact_minor_len.xmin, exact_minor_len.xmax, ext_nextafter(exact_minor_len.ymin, down), exact_minor_len.ymax},
         42},
    };
    for (const auto& c : cases) {
        plot_state.aspect = 1.0L;
        plot_state.world.min = {-20, -10};
        plot_state.world_width = 50;
        plot_state.world_height = 20;
        set_default_screen_area();
        fit_devices();
        plot_state.world = {{c.w.xmin, c.w.ymin}, {c.w.xmax, c.w.ymax}};
        drawn();
        draw_ticks(real6(0.3L), real6(2.0L), real6(10.0L));
        EXPECT_EQ(drawn().size(), c.marks * 3) << c.what;
    }
    // The bounds are the marks' positions exactly.
    EXPECT_TRUE(exact_margins.xmax - margin == 30 && exact_margins.xmin + margin == -20);
    EXPECT_TRUE(exact_margins.ymax - margin == 10 && exact_margins.ymin + margin == -10);
    EXPECT_TRUE(exact_minor_len.ymin + minor_len == -8);
}

TEST_F(Drawing, ClippedLinesSetPenPositionAndVisibility)
{
    plot_state.aspect = 1.0_ext;
    plot_state.world.min = {0, 0};
    plot_state.world_width = 10;
    plot_state.world_height = 10;
    plot_state.clip = {{0, 0}, {10, 10}};
    plot_state.screen_area = {{0, 100}, {100, 0}};
    fit_devices();
    const struct {
        Vec2 a, b;
        bool visible;
        Vec2 pen_pos;
        Lines lines;
    } cases[] = {
        {{1, 1}, {9, 5}, true, {9, 5}, {"set_color 2", "line 10 90 90 50"}},
        {{-5, 20}, {15, 20}, false, {15, 20}, {}},
        {{-5, 5}, {15, 5}, true, {10, 5}, {"set_color 2", "line 0 50 100 50"}},
        {{-5, 8}, {3, 20}, false, {3, 20}, {}},
        {{-2, 12}, {12, -2}, true, {10, 0}, {"set_color 2", "line 0 0 100 100"}},
        {{4, 4}, {4, 4}, true, {4, 4}, {"set_color 2", "line 40 60 40 60"}},
    };
    for (const auto& c : cases) {
        draw_world_line(c.a, c.b, 2);
        EXPECT_EQ(plot_state.visible, c.visible);
        EXPECT_EQ(plot_state.pen_pos.x, c.pen_pos.x);
        EXPECT_EQ(plot_state.pen_pos.y, c.pen_pos.y);
        EXPECT_EQ(drawn(), c.lines);
    }
}

}  // namespace
