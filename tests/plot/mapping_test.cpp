// The device points of a cut segment, against the mapping itself: whatever the clipping
// window's place beside the world window, the points cut_and_map gives a visible segment
// are those world_to_devices gives its cut ends (which clamps them to the world window).
#include <gtest/gtest.h>

#include <string>

#include "plot/clip.h"
#include "plot/fit.h"
#include "plot/plot_state.h"
#include "tests/plot/program_windows.h"

namespace {

// Built by appending: GCC 12 takes "(" + std::to_string(...) for an overlapping copy (-Wrestrict).
std::string text(DevPoint p)
{
    std::string shown = "(";
    shown.append(std::to_string(p.x)).append(", ").append(std::to_string(p.y)).append(")");
    return shown;
}

TEST(CutAndMap, DevicePointsAreThoseOfTheCutEndsWhereverTheClippingWindowLies)
{
    plot_state = PlotState{};
    set_program_windows(true);
    const WorldRect world = plot_state.world;
    const Extended reach = 30;  // how far a clipping window goes past a side
    const struct {
        const char* what;
        WorldRect clip;
    } windows[] = {
        {"the world window", world},
        {"above the top", {{world.min.x + 10, world.min.y + 10}, {world.max.x - 10, world.max.y + reach}}},
        {"below the bottom", {{world.min.x + 10, world.min.y - reach}, {world.max.x - 10, world.max.y - 10}}},
        {"past the left side", {{world.min.x - reach, world.min.y + 10}, {world.max.x - 10, world.max.y - 10}}},
        {"past the right side", {{world.min.x + 10, world.min.y + 10}, {world.max.x + reach, world.max.y - 10}}},
        {"past every side", {{world.min.x - reach, world.min.y - reach}, {world.max.x + reach, world.max.y + reach}}},
        {"wholly above", {{world.min.x, world.max.y + 5}, {world.max.x, world.max.y + reach}}},
    };
    // Across the middle of every window and along the band past each side, both ways,
    // ends inside and outside the clipping window.
    const Extended mid_x = (world.min.x + world.max.x) / 2, mid_y = (world.min.y + world.max.y) / 2;
    const struct {
        Vec2 a, b;
    } segments[] = {
        {{world.min.x - 100, world.max.y + 15}, {world.max.x + 100, world.max.y + 15}},
        {{world.min.x - 100, world.min.y - 15}, {world.max.x + 100, world.min.y - 15}},
        {{world.min.x - 15, world.min.y - 100}, {world.min.x - 15, world.max.y + 100}},
        {{world.max.x + 15, world.min.y - 100}, {world.max.x + 15, world.max.y + 100}},
        {{mid_x, mid_y}, {mid_x + 7, world.max.y + 20}},
        {{world.min.x - 25, world.min.y - 25}, {world.max.x + 25, world.max.y + 25}},
        {{world.max.x + 25, world.min.y - 25}, {world.min.x - 25, world.max.y + 25}},
        {{mid_x - 3, world.max.y + 8}, {mid_x + 3, world.max.y + 12}},
    };
    for (const auto& w : windows) {
        plot_state.clip = w.clip;
        plot_mapping_changed();
        int visible = 0;
        for (const auto& s : segments) {
            for (const bool reversed : {false, true}) {
                const Vec2 a = reversed ? s.b : s.a, b = reversed ? s.a : s.b;
                CutSegment cut;
                cut.sa = cut.pa = cut.sb = cut.pb = DevPoint{-1, -1};
                cut_and_map(a, b, cut);
                Vec2 ca = a, cb = b;
                bool shown = false;
                clip_segment(ca, cb, w.clip, shown);
                ASSERT_EQ(cut.visible, shown) << w.what;
                if (!shown) continue;
                ++visible;
                DevPoint sa{}, pa{}, sb{}, pb{};
                world_to_devices(cut.a, sa, pa);
                world_to_devices(cut.b, sb, pb);
                const std::string where = std::string(w.what) + ", segment (" + std::to_string(double(a.x)) + ", " +
                                          std::to_string(double(a.y)) + ") to (" + std::to_string(double(b.x)) + ", " +
                                          std::to_string(double(b.y)) + ")";
                EXPECT_EQ(text(cut.sa), text(sa)) << where;
                EXPECT_EQ(text(cut.sb), text(sb)) << where;
                EXPECT_EQ(text(cut.pa), text(pa)) << where;
                EXPECT_EQ(text(cut.pb), text(pb)) << where;
            }
        }
        EXPECT_GT(visible, 0) << w.what << ": no segment shows, the case tells nothing";
    }
}

}  // namespace
