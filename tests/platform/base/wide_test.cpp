// PortableWide, the software real's 128-bit integer where the compiler has none (32-bit
// ARM): against the compiler's own unsigned __int128 where there is one, operator by
// operator, and everywhere the division's own identity.
#include <gtest/gtest.h>

#include <random>

#include "platform/base/wide.h"

namespace {

// Values of the shapes the arithmetic meets: any bits, runs of ones or zeros at either end,
// powers of two, small numbers, one half empty.
struct Shapes {
    std::mt19937_64 rng{20261225};

    uint64_t half()
    {
        const uint64_t r = rng();
        switch (rng() % 6) {
        case 0: return r;
        case 1: return r | ~(~uint64_t(0) >> (r % 64));
        case 2: return r & (~uint64_t(0) >> (r % 64));
        case 3: return uint64_t(1) << (r % 64);
        case 4: return r % 8;
        default: return ~uint64_t(0) - r % 4;
        }
    }
    PortableWide wide()
    {
        const uint64_t hi = rng() % 4 == 0 ? 0 : half();
        return {hi, half()};
    }
};

#if defined(__SIZEOF_INT128__)
using U128 = unsigned __int128;
U128 native(PortableWide w) { return (U128(w.hi) << 64) | w.lo; }
testing::AssertionResult same(PortableWide got, U128 want)
{
    if (native(got) == want) return testing::AssertionSuccess();
    return testing::AssertionFailure() << std::hex << "got " << got.hi << ":" << got.lo << ", want "
                                       << uint64_t(want >> 64) << ":" << uint64_t(want);
}
#endif

TEST(PortableWide, AgreesWithTheCompilersOwn)
{
#if !defined(__SIZEOF_INT128__)
    GTEST_SKIP() << "this compiler has no unsigned __int128 to compare with; the division's identity and the "
                    "software real's recorded outcomes check PortableWide here";
#else
    Shapes s;
    for (int i = 0; i < 200000; ++i) {
        const PortableWide a = s.wide();
        PortableWide b = s.wide();
        const int n = int(s.rng() % 128);
        const U128 na = native(a);
        U128 nb = native(b);
        ASSERT_TRUE(same(a + b, na + nb)) << i;
        ASSERT_TRUE(same(a - b, na - nb)) << i;
        ASSERT_TRUE(same(a * b, na * nb)) << i;
        ASSERT_TRUE(same(PortableWide(a.lo) * b.lo, U128(a.lo) * b.lo)) << i;
        ASSERT_TRUE(same(a << n, na << n)) << i << " shift " << n;
        ASSERT_TRUE(same(a >> n, na >> n)) << i << " shift " << n;
        ASSERT_TRUE(same(a | b, na | nb) && same(a & b, na & nb)) << i;
        ASSERT_EQ(a < b, na < nb) << i;
        ASSERT_EQ(a > b, na > nb) << i;
        ASSERT_EQ(a <= b, na <= nb) << i;
        ASSERT_EQ(a == b, na == nb) << i;
        ASSERT_EQ(bool(a), na != 0) << i;
        if (nb == 0) b = nb = 1;
        ASSERT_TRUE(same(a / b, na / nb)) << i;
        ASSERT_TRUE(same(a % b, na % nb)) << i;
        // The 128-by-64 step of the software real's division: a quotient that fits 64 bits.
        const uint64_t d = b.lo != 0 ? b.lo : 1;
        const uint64_t hi = a.hi % d;
        uint64_t r = 0;
        const uint64_t q = portable_wide_detail::div_128_64(hi, a.lo, d, r);
        const U128 n128 = (U128(hi) << 64) | a.lo;
        ASSERT_EQ(q, uint64_t(n128 / d)) << i;
        ASSERT_EQ(r, uint64_t(n128 % d)) << i;
    }
#endif
}

// q d + r = n with r < d, checked with PortableWide's own multiplication, which the
// comparison above (where there is one) checks in turn.
TEST(PortableWide, DivisionIdentity)
{
    Shapes s;
    for (int i = 0; i < 200000; ++i) {
        const PortableWide n = s.wide();
        PortableWide d = i % 2 == 0 ? PortableWide(s.half()) : s.wide();
        if (!d) d = 1;
        const PortableWide q = n / d;
        const PortableWide r = n % d;
        ASSERT_TRUE(r < d) << i;
        ASSERT_TRUE(q * d + r == n) << i;
        if (d.hi == 0 && q.hi == 0) {
            // The product of the 64-bit halves does not wrap: q d <= n.
            ASSERT_TRUE(PortableWide(q.lo) * d.lo <= n) << i;
        }
    }
}

}  // namespace
