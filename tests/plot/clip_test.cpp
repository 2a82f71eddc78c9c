#include <gtest/gtest.h>

#include "plot/clip.h"
#include "tests/support/mpfr_ref.h"

namespace {

const WorldRect ten = {{0, 0}, {10, 10}};

TEST(ClipOutcode, StrictSides)
{
    const struct {
        Extended x, y;
        uint8_t code;
    } cases[] = {
        {5, 5, 0},
        {0, 0, 0},
        {10, 10, 0},
        {-1, 5, clip_left},
        {11, 5, clip_right},
        {5, -1, clip_below},
        {5, 11, clip_above},
        {-1, 11, clip_left | clip_above},
        {11, -1, clip_right | clip_below},
        {-extended_from_bits({false, 0x0C17, 0x9C3D73864F3805C0}) /* 1e-4000 */, 5, clip_left},
    };
    for (const auto& c : cases) {
        uint8_t code = 0xFF;
        clip_outcode(c.x, c.y, code, ten);
        EXPECT_EQ(code, c.code) << double(c.x) << "," << double(c.y);
    }
}

TEST(ClipSegment, WorkedCases)
{
    const struct {
        Vec2 p1, p2;
        bool visible;
        Vec2 q1, q2;
    } cases[] = {
        {{1, 1}, {9, 5}, true, {1, 1}, {9, 5}},             // inside
        {{-5, 20}, {15, 20}, false, {-5, 20}, {15, 20}},    // wholly above
        {{-5, 5}, {15, 5}, true, {0, 5}, {10, 5}},          // across, level: no division by dy
        {{5, 15}, {5, -5}, true, {5, 10}, {5, 0}},          // across, upright: no division by dx
        {{-5, 8}, {3, 20}, false, {0, 15.5_ext}, {3, 20}},  // outside the upper-left corner
        {{-2, 12}, {12, -2}, true, {0, 10}, {10, 0}},       // two sides at both ends
        {{0, 10}, {10, 10}, true, {0, 10}, {10, 10}},       // on the border
        {{4, 4}, {4, 4}, true, {4, 4}, {4, 4}},             // a point inside
        {{14, 4}, {14, 4}, false, {14, 4}, {14, 4}},        // a point outside
    };
    for (const auto& c : cases) {
        Vec2 p1 = c.p1, p2 = c.p2;
        bool visible = !c.visible;
        clip_segment(p1, p2, ten, visible);
        EXPECT_EQ(visible, c.visible);
        EXPECT_TRUE(same_bits(p1.x, c.q1.x) && same_bits(p1.y, c.q1.y)) << double(p1.x) << "," << double(p1.y);
        EXPECT_TRUE(same_bits(p2.x, c.q2.x) && same_bits(p2.y, c.q2.y)) << double(p2.x) << "," << double(p2.y);
    }
}

TEST(ClipSegment, CrossingsAreComputedFromTheGivenEnds)
{
    // p1 goes to the left edge; p2, outside above and right, first to the top edge line,
    // which lies right of the window, then to the right edge. Every crossing comes from the
    // original end points, in the order of the formulas.
    const Vec2 a = {ref_decimal("-3.3"), ref_decimal("0.7")}, b = {ref_decimal("13.1"), ref_decimal("11.9")};
    Vec2 p1 = a, p2 = b;
    bool visible;
    clip_segment(p1, p2, ten, visible);
    ASSERT_TRUE(visible);
    const Ref y_left = Ref(a.y) + ((Ref(b.y) - Ref(a.y)) * (Ref(0.0_ext) - Ref(a.x))) / (Ref(b.x) - Ref(a.x));
    const Ref y_right = Ref(a.y) + ((Ref(b.y) - Ref(a.y)) * (Ref(10.0_ext) - Ref(a.x))) / (Ref(b.x) - Ref(a.x));
    EXPECT_TRUE(same_bits(p1.x, 0.0_ext) && same_bits(p1.y, y_left.ext()));
    EXPECT_TRUE(same_bits(p2.x, 10.0_ext) && same_bits(p2.y, y_right.ext()));
}

}  // namespace
