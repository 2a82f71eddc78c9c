// real_to_text: the numbers of the report and its rules, the choices for odd arguments, and a
// cross-check on many values against a reference built on MPFR's correctly rounded digits.
#include "app/real_to_text.h"
#include "tests/support/real_to_text_ref.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <random>
#include <string>
#include "tests/support/ext_math.h"

// Every allocation of this test program is counted, so the conversion can be shown to use none.
namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size)
{
    ++allocations;
    if (void* p = std::malloc(size != 0 ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

std::string convert(Extended value, int width, int decimals, int max_len)
{
    Text255 out;
    real_to_text(value, int16_t(width), int16_t(decimals), int16_t(max_len), out);
    return std::string(out.view());
}

Extended from_bits(uint16_t sign_exp, uint64_t mant)
{
    return extended_from_bits({(sign_exp & 0x8000) != 0, uint16_t(sign_exp & 0x7FFF), mant});
}

std::string describe(Extended v)
{
    const ExtendedBits b = extended_bits(v);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.21Lg [%04x:%016llx]", static_cast<long double>(v),
                  unsigned(b.negative ? 0x8000 | b.exponent : b.exponent), (unsigned long long)b.significand);
    return buf;
}

struct Case {
    Extended value;
    int width;
    int decimals;
    int max_len;
    const char* text;
};

void check_cases(const Case* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(convert(c.value, c.width, c.decimals, c.max_len), c.text)
            << describe(c.value) << " width " << c.width << " decimals " << c.decimals << " max_len " << c.max_len;
    }
}

// The report's own format: width 5, max_len 10.
TEST(RealToText, ReportExamples)
{
    const Case cases[] = {
        {-20.0_ext, 5, 1, 10, "-20.0"},
        {34.0940581542_ext, 5, 1, 10, " 34.1"},
        {19.4_ext, 5, 1, 10, " 19.4"},
        {0.5_ext, 5, 3, 10, "0.500"},
        {0.7071067812_ext, 5, 2, 10, " 0.71"},
        {0.0_ext, 5, 2, 10, " 0.00"},
        {0.125_ext, 5, 2, 10, " 0.13"},
        {-0.004_ext, 5, 2, 10, "-0.00"},
        {9.996_ext, 5, 2, 10, "10.00"},
        {-11.2500171761_ext, 5, 2, 10, "-11.25"},
        {12345678.9_ext, 5, 2, 10, "12345678.9"},
        {2.675_ext, 5, 2, 10, " 2.68"},
        {0.996_ext, 5, 2, 10, " 1.00"},
        {-0.005_ext, 5, 2, 10, "-0.01"},
        {-0.0_ext, 5, 2, 10, "-0.00"},
        {-0.0049999_ext, 5, 2, 10, "-0.00"},
        {-5.0_ext, 5, 2, 10, "-5.00"},
        {-2.8_ext, 5, 2, 10, "-2.80"},
        {6.18_ext, 5, 2, 10, " 6.18"},
        {8.81_ext, 5, 2, 10, " 8.81"},
        {0.99377_ext, 5, 2, 10, " 0.99"},
        {-0.11141_ext, 5, 2, 10, "-0.11"},
        {10.0632519423_ext, 5, 2, 10, "10.06"},
        {-11.25_ext, 5, 2, 10, "-11.25"},
    };
    check_cases(cases, std::size(cases));
}

// Rounding works on the 18-digit image: ties to even there, then half away from zero.
TEST(RealToText, RoundingOnTheDecimalImage)
{
    const Case cases[] = {
        // 19 significant digits ending in 5 are exact ties at the image: to even.
        {1000000000000000005.0_ext, 0, 0, 30, "1000000000000000000"},
        {1000000000000000015.0_ext, 0, 0, 30, "1000000000000000020"},
        {1000000000000000025.0_ext, 0, 0, 30, "1000000000000000020"},
        {-1000000000000000035.0_ext, 0, 0, 30, "-1000000000000000040"},
        {12345678901234567.25_ext, 0, 2, 30, "12345678901234567.20"},
        {12345678901234567.75_ext, 0, 2, 30, "12345678901234567.80"},
        // Both neighbours of 0.005 have the image 5.00000000000000000E-3, which rounds up.
        {ext_nextafter(0.005_ext, 0.0_ext), 0, 2, 30, "0.01"},
        {ext_nextafter(0.005_ext, 1.0_ext), 0, 2, 30, "0.01"},
        {ext_nextafter(2.675_ext, 0.0_ext), 0, 2, 30, "2.68"},
        // An exact tie in binary rounds away from zero.
        {0.375_ext, 0, 2, 30, "0.38"},
        {-0.625_ext, 0, 2, 30, "-0.63"},
        {2.5_ext, 0, 0, 30, "3"},
        {-3.5_ext, 0, 0, 30, "-4"},
        {0.5_ext, 0, 0, 30, "1"},
        {0.49_ext, 0, 0, 30, "0"},
        // Carries that add a digit.
        {99.95_ext, 0, 1, 30, "100.0"},
        {999999.9999_ext, 0, 3, 30, "1000000.000"},
        {0.0999_ext, 0, 2, 30, "0.10"},
        // Zeros are written beyond the 18 digits, both sides of the point.
        {1e30_ext, 0, 2, 40, "1000000000000000000000000000000.00"},
        {123456789012345678901234567890.0_ext, 0, 0, 40, "123456789012345679000000000000"},
        {123.456_ext, 0, 18, 40, "123.456000000000000000"},
        {1.0_ext / 3.0_ext, 0, 18, 40, "0.333333333333333333"},
        {2.0_ext / 3.0_ext, 0, 18, 40, "0.666666666666666667"},
        {1e-18_ext, 0, 18, 40, "0.000000000000000001"},
        {4e-19_ext, 0, 18, 40, "0.000000000000000000"},
        {5e-19_ext, 0, 18, 40, "0.000000000000000001"},
        {-5e-19_ext, 0, 18, 40, "-0.000000000000000001"},
        // The smallest subnormal and the smallest normal value.
        {ext_true_min(), 5, 2, 10, " 0.00"},
        {-ext_true_min(), 5, 2, 10, "-0.00"},
        {ext_min_normal(), 0, 18, 30, "0.000000000000000000"},
    };
    check_cases(cases, std::size(cases));
}

// From 10^36 of the image on, the exponent form; just below it, the fixed form.
TEST(RealToText, ExponentForm)
{
    const Case cases[] = {
        {1e36_ext, 5, 2, 30, " 1.00000000000000000E+0036"},
        {-1e36_ext, 5, 2, 30, "-1.00000000000000000E+0036"},
        {1e36_ext, 5, 2, 10, " 1.0000000"},
        {-1e36_ext, 5, 2, 10, "-1.0000000"},
        // Below 10^36 in binary, but its 18-digit image is 10^36.
        {ext_nextafter(1e36_ext, 0.0_ext), 0, 0, 30, " 1.00000000000000000E+0036"},
        {999999999999999999e18_ext, 5, 0, 60, "999999999999999999000000000000000000"},
        {999999999999999999e18_ext, 5, 2, 60, "999999999999999999000000000000000000.00"},
        {1.5e100_ext, 0, 3, 30, " 1.50000000000000000E+0100"},
        {-2.5e999_ext, 0, 3, 30, "-2.50000000000000000E+0999"},
        {ext_max(), 0, 0, 30, " 1.18973149535723177E+4932"},
        {-ext_max(), 40, 0, 30, "    -1.18973149535723177E+4932"},
        {1e36_ext, 0, 0, 3, " 1."},
    };
    check_cases(cases, std::size(cases));
}

// Cut to max_len first, then padded to the width, which counts at most as max_len.
TEST(RealToText, LengthAndField)
{
    const Case cases[] = {
        {19.4_ext, 5, 1, 3, "19."},      {19.4_ext, 5, 1, 4, "19.4"},         {1.0_ext, 8, 0, 4, "   1"},
        {1.0_ext, 8, 0, 30, "       1"}, {-1.0_ext, 8, 1, 30, "    -1.0"},    {1.0_ext, 0, 0, 30, "1"},
        {1.0_ext, -7, 0, 30, "1"},       {-123.456_ext, 2, 2, 30, "-123.46"}, {-123.456_ext, 12, 2, 1, "-"},
        {123.456_ext, 12, 2, 0, ""},     {123.456_ext, 12, 2, -3, ""},        {0.0_ext, 0, 0, 10, "0"},
    };
    check_cases(cases, std::size(cases));
    // Both beyond the destination's 255 characters.
    EXPECT_EQ(convert(123.456_ext, 300, 0, 300), std::string(252, ' ') + "123");
}

// Decimals outside 0..18 act as the nearest end of that range.
TEST(RealToText, DecimalsOutOfRange)
{
    const Case cases[] = {
        {2.5_ext, 3, -1, 10, "  3"},
        {-2.4_ext, 0, -32768, 10, "-2"},
        {0.1_ext, 0, 19, 30, "0.100000000000000000"},
        {0.1_ext, 0, 25, 30, "0.100000000000000000"},
        {1.0_ext / 7.0_ext, 0, 32767, 30, "0.142857142857142857"},
    };
    check_cases(cases, std::size(cases));
}

// Infinities and NaNs take a sign place like the exponent form.
TEST(RealToText, InfinitiesAndNans)
{
    const Extended inf = from_bits(0x7FFF, 0x8000000000000000ULL);
    const Extended quiet_nan = from_bits(0x7FFF, 0xC000000000000000ULL);
    const Extended signalling_nan = from_bits(0x7FFF, 0x8000000000000001ULL);
    const Case cases[] = {
        {inf, 5, 2, 10, "  INF"},           {-inf, 5, 2, 10, " -INF"},
        {quiet_nan, 5, 2, 10, "  NAN"},     {from_bits(0xFFFF, 0xC000000000000000ULL), 5, 2, 10, " -NAN"},
        {signalling_nan, 0, 2, 10, " NAN"}, {inf, 5, 2, 2, " I"},
        {-inf, 0, 0, 30, "-INF"},
    };
    check_cases(cases, std::size(cases));
}

// No floating-point flag is raised, and with faults trapped nothing traps.
TEST(RealToText, RaisesNoFloatingPointFault)
{
    const Extended values[] = {
        from_bits(0x7FFF, 0x8000000000000001ULL),  // signalling NaN
        from_bits(0xFFFF, 0xC000000000000000ULL),  // the default quiet NaN
        from_bits(0x7FFF, 0x8000000000000000ULL),  // infinity
        from_bits(0x0000, 0x0000000000000001ULL),  // smallest subnormal
        from_bits(0x0000, 0x8000000000000000ULL),  // pseudo-denormal
        from_bits(0x4000, 0x0000000000001234ULL),  // unnormal
        from_bits(0x7FFE, 0xFFFFFFFFFFFFFFFFULL),  // largest finite
        from_bits(0x8000, 0x0000000000000000ULL),  // negative zero
        0.1_ext,
        1e36_ext,
        9.996_ext,
        -0.005_ext,
    };
    Text255 out;
    std::feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    for (const Extended v : values) {
        for (int dec = 0; dec <= 18; dec += 6) real_to_text(v, 5, int16_t(dec), 30, out);
    }
    fedisableexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
}

TEST(RealToText, UsesNoHeap)
{
    const Extended values[] = {-20.0_ext, 0.7071067812_ext, ext_max(), ext_true_min(), 1e36_ext, 12345678.9_ext};
    Text255 out[std::size(values)];
    const long before = allocations.load();
    for (size_t i = 0; i < std::size(values); ++i) real_to_text(values[i], 5, 18, 255, out[i]);
    const long after = allocations.load();
    EXPECT_EQ(after, before);
    EXPECT_EQ(std::string(out[0].view()), "-20.000000000000000000");
}

// ---- Reference: tests/support/real_to_text_ref.h ----------------------------------------

class RealToTextCrossCheck : public ::testing::Test {
protected:
    Reference ref;
    std::mt19937_64 rng{20240611};

    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

    // The value in a few random formats: decimals 0..20, width 0..12, max_len 1..30.
    ::testing::AssertionResult agrees(Extended v)
    {
        for (int i = 0; i < 3; ++i) {
            const int decimals = uniform(0, 20);
            const int width = uniform(0, 12);
            const int max_len = uniform(1, 30);
            const std::string got = convert(v, width, decimals, max_len);
            const std::string want = ref.text(v, width, decimals, max_len);
            if (got != want) {
                return ::testing::AssertionFailure()
                       << describe(v) << " width " << width << " decimals " << decimals << " max_len " << max_len
                       << ": got \"" << got << "\", want \"" << want << "\"";
            }
        }
        return ::testing::AssertionSuccess();
    }
};

TEST_F(RealToTextCrossCheck, ReferenceAgreesWithExamples)
{
    EXPECT_EQ(ref.text(12345678.9_ext, 5, 2, 10), "12345678.9");
    EXPECT_EQ(ref.text(-0.004_ext, 5, 2, 10), "-0.00");
    EXPECT_EQ(ref.text(9.996_ext, 5, 2, 10), "10.00");
    EXPECT_EQ(ref.text(0.5_ext, 5, 3, 10), "0.500");
    EXPECT_EQ(ref.text(1e36_ext, 5, 2, 30), " 1.00000000000000000E+0036");
}

TEST_F(RealToTextCrossCheck, RandomBitPatterns)
{
    for (int i = 0; i < 6000; ++i) {
        const uint64_t r = rng();
        const uint16_t biased = uint16_t(r % 0x7FFF);  // finite: 0 .. 0x7FFE
        uint64_t mant = rng();
        mant = biased != 0 ? mant | 0x8000000000000000ULL : mant & 0x7FFFFFFFFFFFFFFFULL;
        const uint16_t sign = (r >> 32) & 1 ? 0x8000 : 0;
        ASSERT_TRUE(agrees(from_bits(uint16_t(sign | biased), mant)));
    }
}

// The report's range: below 10^9 in magnitude with a few decimals.
TEST_F(RealToTextCrossCheck, ReportRange)
{
    static const Extended tens[] = {1.0_ext, 10.0_ext, 100.0_ext, 1000.0_ext, 10000.0_ext, 100000.0_ext};
    for (int i = 0; i < 15000; ++i) {
        const int places = uniform(0, 5);
        const int64_t limit = 1000000000LL * int64_t(static_cast<long double>(tens[places]));
        const int64_t k = std::uniform_int_distribution<int64_t>(-limit + 1, limit - 1)(rng);
        Extended v = Extended(k) / tens[places];
        if (i % 3 == 0) v = ext_nextafter(v, i % 2 ? 1e10_ext : -1e10_ext);  // just beside it
        ASSERT_TRUE(agrees(v));
    }
}

// Exact binary ties at the decimals (k/8, k/2^n), and exact ties at the 18th digit:
// 19 significant digits ending in 5, an integer part plus an odd multiple of 2^-j.
TEST_F(RealToTextCrossCheck, ExactTies)
{
    for (int i = 0; i < 8000; ++i) {
        const int n = i % 4 == 0 ? 3 : uniform(1, 30);
        const int64_t k = std::uniform_int_distribution<int64_t>(-(1LL << 38), 1LL << 38)(rng);
        ASSERT_TRUE(agrees(ext_ldexp(Extended(k), -n)));
    }
    for (int i = 0; i < 8000; ++i) {
        const int j = uniform(0, 8);
        uint64_t lo = 1;
        for (int p = 0; p < 18 - j; ++p) lo *= 10;
        const uint64_t int_part = std::uniform_int_distribution<uint64_t>(lo, lo * 10 - 1)(rng);
        Extended v;
        if (j == 0) {
            v = Extended(int_part) * 10.0_ext + 5.0_ext;
        } else {
            const uint64_t odd = 2 * std::uniform_int_distribution<uint64_t>(0, (1ULL << (j - 1)) - 1)(rng) + 1;
            v = Extended(int_part) + ext_ldexp(Extended(odd), -j);
        }
        ASSERT_TRUE(agrees(v));
        ASSERT_TRUE(agrees(-v));
        // The same digits at other magnitudes (no longer ties, as the scaling is binary).
        ASSERT_TRUE(agrees(ext_ldexp(v, uniform(-80, 80))));
    }
}

// Near powers of ten, the exponent-form limit and values that round to a new leading digit.
TEST_F(RealToTextCrossCheck, NearPowersOfTen)
{
    Extended p = 1e-30_ext;
    for (int e = -30; e <= 45; ++e, p *= 10.0_ext) {
        Extended v = p;
        for (int step = 0; step < 40; ++step) v = ext_nextafter(v, 0.0_ext);
        for (int step = 0; step < 80; ++step, v = ext_nextafter(v, 1e50_ext)) {
            ASSERT_TRUE(agrees(v));
            ASSERT_TRUE(agrees(-v));
        }
        ASSERT_TRUE(agrees(p * 0.9995_ext));
        ASSERT_TRUE(agrees(p * 0.99999999999999999995_ext));
    }
}

}  // namespace
