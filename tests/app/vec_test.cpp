/*
 * Checks the vector helpers and the line intersection against fixed values and against the same
 * formulas carried out step by step in MPFR. The ref_ functions are the oracle: they repeat each
 * operation in a fixed order, since another order could round differently and fail the bit
 * comparisons. Lines for the crossing tests mostly pass through built_in, which normalises the
 * direction, then through intersect_lines and ref_intersect. Decimal expectations get a tolerance,
 * while aliasing and random cases must match bit for bit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "app/intersect.h"
#include "app/vec.h"
#include "tests/support/ext_math.h"
#include "tests/support/mpfr_ref.h"

namespace {

// The reference computations, operation for operation in MPFR.
Ref ref_length(Ref x, Ref y) { return ref_sqrt((x * x + y * y) + Ref(vec_eps)); }

// Divides before multiplying by len. Multiplying first would give the same value on paper but can
// round to other last bits.
void ref_set_length(Ref x, Ref y, Ref len, Ref& rx, Ref& ry)
{
    const Ref l = ref_length(x, y);
    rx = (x / l) * len;
    ry = (y / l) * len;
}

Vec2 set_length(Vec2 v, Extended len)
{
    Vec2 r;
    vec_set_length(v, len, r);
    return r;
}

TEST(VecEps, IsTheNearestExtendedToOneTenThousandth)
{
    // Through the bit image: the memory image is the x87's on x86-64 alone.
    const ExtendedBits bits = extended_bits(vec_eps);
    // The significand over 2^63 is about 1.6384, and the exponent less the bias 0x3FFF is -14:
    // 1.6384 * 2^-14 = 0.0001.
    EXPECT_EQ(bits.significand, 0xD1B71758E219652CULL);
    EXPECT_EQ(bits.exponent, 0x3FF1);
    EXPECT_FALSE(bits.negative);
    EXPECT_TRUE(same_bits(vec_eps, ref_decimal("0.0001")));
}

// The length is sqrt(x * x + y * y + vec_eps), so it is never zero: (0, 0) gives sqrt(0.0001) =
// 0.01 and (3, 4) gives sqrt(25.0001), just above 5.
TEST(VecLength, CarriesTheBias)
{
    Extended len;
    vec_length({0, 0}, len);
    EXPECT_NEAR(double(len), 0.01, 1e-18);
    vec_length({3, 4}, len);
    EXPECT_NEAR(double(len), 5.00000999999, 1e-11);
    EXPECT_GT(len, 5.0_ext);
    vec_length({1, 0}, len);
    EXPECT_NEAR(double(len), 1.00004999875, 1e-11);
}

// The bias weighs more the shorter the input. For (0, 0.01) the length is sqrt(0.0001 + 0.0001) =
// 0.01414, so asking for length 1 yields 0.7071; (3, 4) falls short only in the sixth decimal.
TEST(VecSetLength, ShortDirectionsComeOutShort)
{
    const struct {
        Vec2 v;
        double x, y;
    } cases[] = {
        {{3, 4}, 0.5999988000036, 0.7999984000048},
        {{0, 0.01_ext}, 0, 0.7071067812},
        {{0, 0}, 0, 0},
        {{9.01_ext, -1.01_ext}, 0.9937750515, -0.1113998670},
    };
    for (const auto& c : cases) {
        const Vec2 r = set_length(c.v, 1.0_ext);
        EXPECT_NEAR(double(r.x), c.x, 1e-10);
        EXPECT_NEAR(double(r.y), c.y, 1e-10);
    }
    // The zero vector stays zero whatever the length, with no division by zero.
    const Vec2 z = set_length({0, 0}, 12345.0_ext);
    EXPECT_TRUE(same_bits(z.x, 0.0_ext) && same_bits(z.y, 0.0_ext));
}

// Input and result are the same object here, so a component stored too early would spoil the
// length or the other component.
TEST(VecSetLength, InPlaceEqualsSeparateResult)
{
    Vec2 v = {9.01_ext, -1.01_ext};
    const Vec2 separate = set_length(v, 1.0_ext);
    vec_set_length(v, 1.0_ext, v);
    EXPECT_TRUE(same_bits(v.x, separate.x) && same_bits(v.y, separate.y));
}

TEST(VecCombine, AliasedResultEqualsSeparateResult)
{
    Vec2 p = {1.1_ext, -2.3_ext}, q = {7.7_ext, 0.125_ext};
    Vec2 separate;
    vec_combine(3.3_ext, -0.7_ext, p, q, separate);
    vec_combine(3.3_ext, -0.7_ext, p, q, p);
    EXPECT_TRUE(same_bits(p.x, separate.x) && same_bits(p.y, separate.y));
    // p was overwritten by the call before, so its first value is spelled out again; q is now the
    // operand that is also the result.
    vec_combine(3.3_ext, -0.7_ext, {1.1_ext, -2.3_ext}, q, q);
    EXPECT_TRUE(same_bits(q.x, separate.x) && same_bits(q.y, separate.y));
}

TEST(PointOnLine, ZeroParameterGivesThePointExactly)
{
    const LineDef l = {{6.18_ext, 8.81_ext}, {0.3_ext, -0.7_ext}};
    Vec2 r;
    point_on_line(l, 0.0_ext, r);
    EXPECT_TRUE(same_bits(r.x, l.point.x) && same_bits(r.y, l.point.y));
}

TEST(VecArithmetic, AgreesBitForBitWithMpfr)
{
    std::mt19937_64 rng(20261222);
    std::uniform_real_distribution<double> mag(-30, 30);
    std::uniform_int_distribution<uint64_t> bits;
    for (int i = 0; i < 20000; ++i) {
        // Random significands over a wide range of scales.
        const auto draw = [&] { return ext_ldexp(Extended(bits(rng)) / 0x1p64L - 0.5_ext, int(mag(rng))); };
        // Braces evaluate from left to right, so x is drawn before y and the sequence from the
        // fixed seed keeps its meaning.
        const Vec2 v = {draw(), draw()};
        // draw() also gives negative numbers, so len covers target lengths below zero, which turn
        // the vector round.
        const Extended len = draw();
        Extended l;
        vec_length(v, l);
        ASSERT_TRUE(same_bits(l, ref_length(v.x, v.y).ext())) << i;
        const Vec2 r = set_length(v, len);
        Ref rx, ry;
        ref_set_length(v.x, v.y, len, rx, ry);
        ASSERT_TRUE(same_bits(r.x, rx.ext()) && same_bits(r.y, ry.ext())) << i;
        const Vec2 w = {draw(), draw()};
        const Extended t = draw();
        Vec2 c;
        vec_combine(len, t, v, w, c);
        ASSERT_TRUE(same_bits(c.x, (Ref(len) * Ref(v.x) + Ref(t) * Ref(w.x)).ext()));
        ASSERT_TRUE(same_bits(c.y, (Ref(len) * Ref(v.y) + Ref(t) * Ref(w.y)).ext()));
        Extended d;
        vec_dot(v, w, d);
        ASSERT_TRUE(same_bits(d, (Ref(v.x) * Ref(w.x) + Ref(v.y) * Ref(w.y)).ext()));
    }
}

// --- intersection ---

struct RefCrossing {
    bool found;
    Extended t, s, x, y;
};

// Puts l1 into the normal form of l2: with n = (d2.y, -d2.x) and w = p1 - p2, (w + t * d1) . n = 0
// gives t = -(w . n) / (d1 . n). The value s is the projection of the crossing, measured from p2,
// on d2.
RefCrossing ref_intersect(LineDef l1, LineDef l2)
{
    const Ref nx = Ref(l2.direction.y), ny = -Ref(l2.direction.x);
    const Ref wx = Ref(l1.point.x) - Ref(l2.point.x), wy = Ref(l1.point.y) - Ref(l2.point.y);
    const Ref num = wx * nx + wy * ny;
    const Ref den = Ref(l1.direction.x) * nx + Ref(l1.direction.y) * ny;
    if (ext_abs(den.ext()) < vec_eps) {
        return {false, 0, 0, 0, 0};
    }
    const Ref t = -num / den;
    // The factor 1 changes no bits; only the product with t and the sum can round.
    const Ref x = Ref(1.0_ext) * Ref(l1.point.x) + t * Ref(l1.direction.x);
    const Ref y = Ref(1.0_ext) * Ref(l1.point.y) + t * Ref(l1.direction.y);
    // Takes the already rounded x and y, so their rounding carries into s.
    const Ref s = (x - Ref(l2.point.x)) * Ref(l2.direction.x) + (y - Ref(l2.point.y)) * Ref(l2.direction.y);
    return {true, t.ext(), s.ext(), x.ext(), y.ext()};
}

LineDef built_in(Vec2 point, Vec2 direction)
{
    LineDef l = {point, direction};
    vec_set_length(l.direction, 1.0_ext, l.direction);
    return l;
}

TEST(IntersectLines, BuiltInLinesCross)
{
    const LineDef l1 = built_in({-5.0_ext, -2.8_ext}, {0.0_ext, 0.01_ext});
    const LineDef l2 = built_in({6.18_ext, 8.81_ext}, {9.01_ext, -1.01_ext});
    bool found = false;
    Extended t = 0, s = 0;
    Vec2 p{};
    intersect_lines(l1, l2, found, t, s, p);
    ASSERT_TRUE(found);
    // The direction (0, 0.01) is normalised to only 0.7071, so t is not a distance: 12.86325 up
    // from y = -2.8 to 10.06325, divided by 0.7071, is 18.19.
    EXPECT_NEAR(double(t), 18.1913853530, 1e-10);
    EXPECT_NEAR(double(s), -11.2500171761, 1e-10);
    EXPECT_NEAR(double(p.x), -5.0, 1e-15);
    EXPECT_NEAR(double(p.y), 10.0632519423, 1e-10);
    const RefCrossing r = ref_intersect(l1, l2);
    EXPECT_TRUE(same_bits(t, r.t) && same_bits(s, r.s) && same_bits(p.x, r.x) && same_bits(p.y, r.y));
}

TEST(IntersectLines, CollinearLeavesResultsUntouched)
{
    const Extended c = std::cos(0.00005L), sn = std::sin(0.00005L);
    const struct {
        Vec2 d1, d2;
    } cases[] = {
        {{1, 0}, {-1, 0}},
        {{0.6_ext, 0.8_ext}, {0.6_ext, 0.8_ext}},
        {{1, 0}, {c, sn}},  // 0.00005 radian apart: |den| about 0.00005
    };
    for (const auto& k : cases) {
        // Starts as true, and the others at odd values, so that both a missing write to found and
        // a stray write to the results show up.
        bool found = true;
        Extended t = 7, s = 8;
        Vec2 p = {9, 10};
        intersect_lines({{0, 0}, k.d1}, {{1, 2}, k.d2}, found, t, s, p);
        EXPECT_FALSE(found);
        EXPECT_EQ(t, 7);
        EXPECT_EQ(s, 8);
        EXPECT_EQ(p.x, 9);
        EXPECT_EQ(p.y, 10);
    }
}

// Directions go in as written, without built_in, whose bias would move den off the exact
// threshold.
TEST(IntersectLines, ThresholdIsStrictAndResultsAreExact)
{
    bool found = false;
    Extended t, s;
    Vec2 p;
    // den = d1 . (d2.y, -d2.x) = -d2.x for d1 = (0, 1): exactly the threshold still crosses.
    intersect_lines({{0, 0}, {0, 1}}, {{1, 2}, {-vec_eps, 1}}, found, t, s, p);
    EXPECT_TRUE(found);
    // Right angles, both of length 1: |den| = 1, crossing at p1 with t = 0.
    intersect_lines({{3, 4}, {1, 0}}, {{3, 9}, {0, 1}}, found, t, s, p);
    EXPECT_TRUE(found);
    // Compared by value, because -num / den with num = 0 may be a negative zero.
    EXPECT_EQ(t, 0);
    EXPECT_TRUE(same_bits(p.x, 3.0_ext) && same_bits(p.y, 4.0_ext));
    // The crossing (3, 4) lies 5 below the second line's point (3, 9), against its direction (0,
    // 1).
    EXPECT_EQ(s, -5);
}

TEST(IntersectLines, SwappedOrderFindsThePointOnTheOtherLine)
{
    const LineDef l1 = built_in({-5.0_ext, -2.8_ext}, {0.0_ext, 0.01_ext});
    const LineDef l2 = built_in({6.18_ext, 8.81_ext}, {9.01_ext, -1.01_ext});
    bool f1, f2;
    Extended t1, s1, t2, s2;
    Vec2 p1, p2;
    intersect_lines(l1, l2, f1, t1, s1, p1);
    intersect_lines(l2, l1, f2, t2, s2, p2);
    ASSERT_TRUE(f1 && f2);
    EXPECT_NEAR(double(p1.x), double(p2.x), 1e-15);
    // Doubles between 8 and 16 are about 1.8e-15 apart, so at y = 10.06 this tolerance demands the
    // same double from both orders.
    EXPECT_NEAR(double(p1.y), double(p2.y), 1e-15);
    EXPECT_NE(t1, t2);
}

TEST(IntersectLines, AgreesBitForBitWithMpfr)
{
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> coord(-100, 100);
    for (int i = 0; i < 20000; ++i) {
        // The drawn doubles carry 53 significant bits; dividing by 3 and 7 in Extended fills the
        // lower bits too, so rounding there is put to the test.
        const auto v = [&] { return Vec2{Extended(coord(rng)) / 3, Extended(coord(rng)) / 7}; };
        const LineDef l1 = built_in(v(), v()), l2 = built_in(v(), v());
        bool found;
        Extended t = 0, s = 0;
        Vec2 p{};
        intersect_lines(l1, l2, found, t, s, p);
        const RefCrossing r = ref_intersect(l1, l2);
        ASSERT_EQ(found, r.found) << i;
        // Without a crossing the reference holds zeros as mere fillers, so only found is compared.
        if (found) {
            ASSERT_TRUE(same_bits(t, r.t) && same_bits(s, r.s) && same_bits(p.x, r.x) && same_bits(p.y, r.y)) << i;
        }
    }
}

}  // namespace
