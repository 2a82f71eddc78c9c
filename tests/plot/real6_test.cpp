#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "plot/real6.h"
#include "tests/support/child_process.h"
#include "tests/support/ext_math.h"
#include "tests/support/mpfr_ref.h"

namespace {

// The nearest value with a 40-bit significand to x (held at 256 bits), a tie away from zero:
// the nearer of the two neighbours toward and away from zero.
Extended ref_round40(const mpfr_t x)
{
    mpfr_t toward, away, d_toward, d_away;
    mpfr_inits2(40, toward, away, (mpfr_ptr)0);
    mpfr_inits2(256, d_toward, d_away, (mpfr_ptr)0);
    mpfr_set(toward, x, MPFR_RNDZ);
    mpfr_set(away, x, MPFR_RNDA);
    mpfr_sub(d_toward, x, toward, MPFR_RNDN);
    mpfr_sub(d_away, away, x, MPFR_RNDN);
    mpfr_abs(d_toward, d_toward, MPFR_RNDN);
    mpfr_abs(d_away, d_away, MPFR_RNDN);
    const Extended r = ref_get(mpfr_cmp(d_away, d_toward) <= 0 ? away : toward);
    mpfr_clears(toward, away, d_toward, d_away, (mpfr_ptr)0);
    return r;
}

Extended ref_real6(const char* decimal)
{
    mpfr_t v;
    mpfr_init2(v, 256);
    mpfr_set_str(v, decimal, 10, MPFR_RNDN);
    const Extended r = ref_round40(v);
    mpfr_clear(v);
    return r;
}

Extended ref_real6(Extended x)
{
    mpfr_t v;
    mpfr_init2(v, 256);
    ref_set(v, x);
    const Extended r = ref_round40(v);
    mpfr_clear(v);
    return r;
}

Extended round_trip(Extended x)
{
    Real6 r;
    real6_round(x, r);
    return real6_widen(r);
}

TEST(Real6, TickConstants)
{
    const struct {
        const char* decimal;
        double shown;
    } cases[] = {
        {"0.3", 0.30000000000018189894},
        {"0.001", 0.00099999999999944577},
        {"0.333333333333333333333333333", 0.33333333333348491578},
        {"2", 2.0},
        {"10", 10.0},
    };
    for (const auto& c : cases) {
        const Extended v = round_trip(ref_decimal(c.decimal));
        EXPECT_TRUE(same_bits(v, ref_real6(c.decimal))) << c.decimal;
        EXPECT_DOUBLE_EQ(double(v), c.shown) << c.decimal;
    }
    // minor_len: 0.3 times one third, formed in 80 bits, then rounded to a Real6.
    const Extended product = round_trip(0.3_ext) * round_trip(1.0_ext / 3.0_ext);
    EXPECT_DOUBLE_EQ(double(round_trip(product)), 0.10000000000013642420);
}

TEST(Real6, LayoutAndExactWidening)
{
    Real6 r;
    real6_round(1.0_ext, r);
    EXPECT_EQ(r.bytes[0], 129);
    for (int i = 1; i < 6; ++i) EXPECT_EQ(r.bytes[i], 0);
    real6_round(-0.75_ext, r);
    EXPECT_EQ(r.bytes[0], 128);
    EXPECT_EQ(r.bytes[5], 0x80 | 0x40);
    real6_round(0.0_ext, r);
    EXPECT_EQ(r.bytes[0], 0);
    EXPECT_TRUE(same_bits(real6_widen(r), 0.0_ext));
    // Below the smallest Real6 (2^-128) the value underflows to zero.
    real6_round(ref_hex("0x1p-130"), r);
    EXPECT_EQ(r.bytes[0], 0);
    real6_round(ref_hex("0x1p-128"), r);
    EXPECT_EQ(r.bytes[0], 1);
}

TEST(Real6, RoundingAgreesWithMpfr)
{
    std::mt19937_64 rng(6);
    std::uniform_int_distribution<uint64_t> bits;
    std::uniform_int_distribution<int> exp(-120, 120);
    for (int i = 0; i < 50000; ++i) {
        uint64_t m = bits(rng) | (uint64_t(1) << 63);
        if (i % 4 == 0) m = (m & ~uint64_t(0xFFFFFF)) | 0x800000;  // exact ties
        const Extended x = ext_ldexp(Extended(m), exp(rng) - 63) * (i % 2 ? -1 : 1);
        ASSERT_TRUE(same_bits(round_trip(x), ref_real6(x))) << i;
    }
}

// Rounding up across a power of two carries into the exponent: the fraction wraps to zero
// and the exponent grows by one, also from below the smallest Real6 into it. Just below
// a carry the value stays.
TEST(Real6, RoundingUpCarriesIntoTheExponent)
{
    const struct {
        Extended x, want;
        int exponent;  // byte 0 of the result
    } cases[] = {
        {ref_hex("0x1.fffffffffep0"), ref_hex("0x1.fffffffffep0"), 129},        // the largest below 2: exact
        {ref_hex("0x1.fffffffffe7ffffep0"), ref_hex("0x1.fffffffffep0"), 129},  // below the tie: down
        {ref_hex("0x1.ffffffffffp0"), 2.0_ext, 130},                            // the tie: away from zero, a carry
        {ref_hex("0x1.ffffffffff8p0"), 2.0_ext, 130},
        {ref_hex("-0x1.ffffffffff8p0"), -2.0_ext, 130},
        {ref_hex("0x1.ffffffffff8p100"), ref_hex("0x1p101"), 230},
        {ref_hex("0x1.ffffffffff8p-129"), ref_hex("0x1p-128"), 1},            // into the smallest Real6
        {ref_hex("0x1.fffffffffep126"), ref_hex("0x1.fffffffffep126"), 255},  // the largest Real6
    };
    for (const auto& c : cases) {
        Real6 r;
        real6_round(c.x, r);
        EXPECT_EQ(r.bytes[0], c.exponent) << double(c.x);
        EXPECT_TRUE(same_bits(real6_widen(r), c.want)) << double(c.x);
        EXPECT_TRUE(same_bits(real6_widen(r), ref_real6(c.x))) << double(c.x);
    }
}

// Zero has no sign in a Real6: -0, a negative magnitude below the smallest and an 80-bit
// denormal all round to the all-zero value; a Real6 zero with its sign bit set widens to -0.
TEST(Real6, ZeroAndUnderflow)
{
    for (const Extended x : {-Extended(0), ref_hex("-0x1p-130"), ext_true_min()}) {
        Real6 r;
        real6_round(x, r);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(r.bytes[i], 0) << double(x) << " byte " << i;
    }
    EXPECT_TRUE(same_bits(real6_widen(Real6{{0, 0, 0, 0, 0, 0x80}}), -0.0_ext));
}

// A magnitude that rounds beyond the largest Real6 is an overflow (205); infinity and NaN
// are no Real6 at all (207).
TEST(Real6, OverflowAndNonNumbersStop)
{
    const Extended inf = ext_infinity();
    const struct {
        const char* what;
        Extended x;
        int status;  // 0: no stop
    } cases[] = {
        {"the largest Real6", ref_hex("0x1.fffffffffep126"), 0},
        {"rounds up beyond the largest", ref_hex("0x1.ffffffffff8p126"), 205},
        {"2^127", ref_hex("0x1p127"), 205},
        {"below -2^127", ref_hex("-0x1.8p127"), 205},
        {"the largest 80-bit value", ref_hex("0x1.fffffffffffffffep16383"), 205},
        {"infinity", inf, 207},
        {"minus infinity", -inf, 207},
        {"NaN", ext_quiet_nan(), 207},
    };
    for (const auto& c : cases) {
        const ChildResult r = run_in_child([&] {
            Real6 out;
            real6_round(c.x, out);
            _exit(0);
        });
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.out;
        if (c.status != 0) {
            char head[32];
            std::snprintf(head, sizeof head, "Runtime error %03d at ", c.status);
            EXPECT_EQ(r.out.rfind(head, 0), 0u) << c.what << ": " << r.out;
        } else {
            EXPECT_EQ(r.out, "") << c.what;
        }
    }
}

}  // namespace
