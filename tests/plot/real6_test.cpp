#include <gtest/gtest.h>

#include <random>

#include "plot/real6.h"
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

}  // namespace
