#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "plot/real6.h"
#include "tests/support/child_process.h"
#include "tests/support/mpfr_ref.h"
#include "tests/support/ext_math.h"

namespace {

// The nearest value with a 40-bit significand to x (held at 256 bits), a tie away from zero:
// the nearer of the two neighbours toward and away from zero.
long double ref_round40(const mpfr_t x)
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
    const long double r = mpfr_get_ld(mpfr_cmp(d_away, d_toward) <= 0 ? away : toward, MPFR_RNDN);
    mpfr_clears(toward, away, d_toward, d_away, (mpfr_ptr)0);
    return r;
}

long double ref_real6(const char* decimal)
{
    mpfr_t v;
    mpfr_init2(v, 256);
    mpfr_set_str(v, decimal, 10, MPFR_RNDN);
    const long double r = ref_round40(v);
    mpfr_clear(v);
    return r;
}

long double ref_real6(long double x)
{
    mpfr_t v;
    mpfr_init2(v, 256);
    mpfr_set_ld(v, x, MPFR_RNDN);
    const long double r = ref_round40(v);
    mpfr_clear(v);
    return r;
}

long double round_trip(long double x)
{
    Real6 r;
    real6_round(x, r);
    return static_cast<long double>(real6_widen(r));
}

TEST(Real6, TickConstants)
{
    const struct {
        const char* decimal;
        double shown;
    } cases[] = {
        {"0.3", 0.30000000000018189894}, {"0.001", 0.00099999999999944577}, {"0.333333333333333333333333333", 0.33333333333348491578},
        {"2", 2.0}, {"10", 10.0},
    };
    for (const auto& c : cases) {
        const long double v = round_trip(ref_decimal(c.decimal));
        EXPECT_TRUE(same_bits(v, ref_real6(c.decimal))) << c.decimal;
        EXPECT_DOUBLE_EQ(double(v), c.shown) << c.decimal;
    }
    // minor_len: 0.3 times one third, formed in 80 bits, then rounded to a Real6.
    const long double product = round_trip(0.3L) * round_trip(1.0L / 3.0L);
    EXPECT_DOUBLE_EQ(double(round_trip(product)), 0.10000000000013642420);
}

TEST(Real6, LayoutAndExactWidening)
{
    Real6 r;
    real6_round(1.0L, r);
    EXPECT_EQ(r.bytes[0], 129);
    for (int i = 1; i < 6; ++i) EXPECT_EQ(r.bytes[i], 0);
    real6_round(-0.75L, r);
    EXPECT_EQ(r.bytes[0], 128);
    EXPECT_EQ(r.bytes[5], 0x80 | 0x40);
    real6_round(0.0L, r);
    EXPECT_EQ(r.bytes[0], 0);
    EXPECT_TRUE(same_bits(real6_widen(r), 0.0L));
    // Below the smallest Real6 (2^-128) the value underflows to zero.
    real6_round(0x1p-130L, r);
    EXPECT_EQ(r.bytes[0], 0);
    real6_round(0x1p-128L, r);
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
        const long double x = static_cast<long double>(ext_ldexp((long double)m, exp(rng) - 63) * (i % 2 ? -1 : 1));
        ASSERT_TRUE(same_bits(round_trip(x), ref_real6(x))) << i;
    }
}

// Rounding up across a power of two carries into the exponent: the fraction wraps to zero
// and the exponent grows by one, also from below the smallest Real6 into it. Just below
// a carry the value stays.
TEST(Real6, RoundingUpCarriesIntoTheExponent)
{
    const struct {
        long double x, want;
        int exponent;  // byte 0 of the result
    } cases[] = {
        {0x1.fffffffffep0L, 0x1.fffffffffep0L, 129},        // the largest below 2: exact
        {0x1.fffffffffe7ffffep0L, 0x1.fffffffffep0L, 129},  // below the tie: down
        {0x1.ffffffffffp0L, 2.0L, 130},                     // the tie: away from zero, a carry
        {0x1.ffffffffff8p0L, 2.0L, 130},
        {-0x1.ffffffffff8p0L, -2.0L, 130},
        {0x1.ffffffffff8p100L, 0x1p101L, 230},
        {0x1.ffffffffff8p-129L, 0x1p-128L, 1},              // into the smallest Real6
        {0x1.fffffffffep126L, 0x1.fffffffffep126L, 255},    // the largest Real6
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
    for (const long double x : {-0.0L, -0x1p-130L, std::numeric_limits<long double>::denorm_min()}) {
        Real6 r;
        real6_round(x, r);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(r.bytes[i], 0) << double(x) << " byte " << i;
    }
    EXPECT_TRUE(same_bits(real6_widen(Real6{{0, 0, 0, 0, 0, 0x80}}), -0.0L));
}

// A magnitude that rounds beyond the largest Real6 is an overflow (205); infinity and NaN
// are no Real6 at all (207).
TEST(Real6, OverflowAndNonNumbersStop)
{
    const long double inf = std::numeric_limits<long double>::infinity();
    const struct {
        const char* what;
        long double x;
        int status;  // 0: no stop
    } cases[] = {
        {"the largest Real6", 0x1.fffffffffep126L, 0},
        {"rounds up beyond the largest", 0x1.ffffffffff8p126L, 205},
        {"2^127", 0x1p127L, 205},
        {"below -2^127", -0x1.8p127L, 205},
        {"the largest 80-bit value", 0x1.fffffffffffffffep16383L, 205},
        {"infinity", inf, 207},
        {"minus infinity", -inf, 207},
        {"NaN", std::numeric_limits<long double>::quiet_NaN(), 207},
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
