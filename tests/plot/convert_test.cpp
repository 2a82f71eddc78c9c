#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "plot/convert.h"
#include "tests/support/ext_math.h"

namespace {

// The hardware's own conversion, truncating: the reference of trunc_to_int32.
int32_t x87_trunc(Extended v) { return static_cast<int32_t>(static_cast<long double>(v)); }

TEST(TruncToInt32, TowardZeroAtTheEdges)
{
    const struct {
        Extended v;
        int32_t expected;
    } cases[] = {
        {0.0L, 0},
        {-0.0L, 0},
        {0.5L, 0},
        {-0.7L, 0},
        {0.9999999999999999999L, 0},
        {1.0L, 1},
        {-1.0L, -1},
        {-1.2L, -1},
        {6.79L, 6},
        {4015.999L, 4015},
        {-0.228L, 0},
        {32767.5L, 32767},
        {65536.75L, 65536},
        {2147483647.0L, 2147483647},
        {2147483647.9999999L, 2147483647},
        {-2147483648.0L, INT32_MIN},
        {-2147483648.9999999L, INT32_MIN},
        {ext_ldexp(1.0L, -16445), 0},   // smallest subnormal
        {-ext_ldexp(1.0L, -16382), 0},  // smallest normal, negative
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
        if (i % 4 == 0) v = ext_nextafter(ext_trunc(v), (i % 8 == 0) ? 1e10L : -1e10L);
        if (!(v > -2147483649.0L && v < 2147483648.0L)) continue;
        ASSERT_EQ(trunc_to_int32(v), x87_trunc(v)) << double(v);
    }
}

}  // namespace
