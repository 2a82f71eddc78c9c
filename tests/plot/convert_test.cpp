#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "plot/convert.h"
#include "tests/support/ext_math.h"

namespace {

// The hardware's own conversion, truncating: the reference of trunc_to_int32. A long double
// of 53 bits (32-bit ARM) takes the value cut to its whole part in the bit image first,
// which it holds exactly.
int32_t x87_trunc(Extended v)
{
#if LDBL_MANT_DIG >= 64
    return static_cast<int32_t>(static_cast<long double>(v));
#else
    return static_cast<int32_t>(static_cast<long double>(ext_trunc(v)));
#endif
}

TEST(TruncToInt32, TowardZeroAtTheEdges)
{
    const struct {
        Extended v;
        int32_t expected;
    } cases[] = {
        {0.0_ext, 0},
        {-0.0_ext, 0},
        {0.5_ext, 0},
        {-0.7_ext, 0},
        {0.9999999999999999999_ext, 0},
        {1.0_ext, 1},
        {-1.0_ext, -1},
        {-1.2_ext, -1},
        {6.79_ext, 6},
        {4015.999_ext, 4015},
        {-0.228_ext, 0},
        {32767.5_ext, 32767},
        {65536.75_ext, 65536},
        {2147483647.0_ext, 2147483647},
        {2147483647.9999999_ext, 2147483647},
        {-2147483648.0_ext, INT32_MIN},
        {-2147483648.9999999_ext, INT32_MIN},
        {ext_ldexp(1.0_ext, -16445), 0},   // smallest subnormal
        {-ext_ldexp(1.0_ext, -16382), 0},  // smallest normal, negative
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trunc_to_int32(c.v), c.expected) << double(c.v);
        EXPECT_EQ(trunc_to_int32(c.v), x87_trunc(c.v)) << double(c.v);
    }
}

// Random values over every binade that fits, and values just off whole numbers.
TEST(TruncToInt32, AgreesWithTheHardwareConversion)
{
    std::mt19937_64 rng(20240611);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> binade(-40, 31);
    for (int i = 0; i < 200000; ++i) {
        Extended v = ext_ldexp(Extended(unit(rng)), binade(rng));
        if (i % 4 == 0) v = ext_nextafter(ext_trunc(v), (i % 8 == 0) ? 1e10_ext : -1e10_ext);
        if (!(v > -2147483649.0_ext && v < 2147483648.0_ext)) continue;
        ASSERT_EQ(trunc_to_int32(v), x87_trunc(v)) << double(v);
    }
}

}  // namespace
