// The software extended real against the x87, bit for bit and fault for fault: every
// operation on millions of operand pairs from mixed generators. The hardware runs with its
// traps masked; its flags tell the stop that the program would make (invalid 207, division
// by zero 200, overflow 205). The software real's stops are recorded by the fault routine
// of soft_extended_pairs.h, which this test links in place of the one that ends the program.
// Where no x87 is at hand, soft_extended_recorded_test.cpp compares with its recorded
// outcomes instead.
//
// INTERSECT_DIFF_SEED sets the seed (printed by every test), INTERSECT_DIFF_COUNT the number
// of pairs per operation (10 million in optimised builds, 200 000 otherwise).
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "platform/system/fp_traps.h"
#include "tests/platform/base/soft_extended_pairs.h"

namespace {

uint64_t seed()
{
    const char* s = std::getenv("INTERSECT_DIFF_SEED");
    return s != nullptr ? std::strtoull(s, nullptr, 0) : 20261223;
}

long count()
{
    const char* s = std::getenv("INTERSECT_DIFF_COUNT");
    if (s != nullptr) return std::strtol(s, nullptr, 0);
#ifdef NDEBUG
    return 10'000'000;
#else
    return 200'000;
#endif
}

struct DiffRun {
    uint64_t seed;
    long pairs;
};

DiffRun start(const char* what)
{
    const DiffRun r{seed(), count()};
    std::printf("%s: %ld pairs, seed %llu (INTERSECT_DIFF_SEED)\n", what, r.pairs, (unsigned long long)r.seed);
    return r;
}

void differential(Op op, const char* what)
{
    const DiffRun run = start(what);
    const FpTrapsMasked masked;
    Generator g{std::mt19937_64(run.seed + uint64_t(op))};
    long faults = 0;
    for (long i = 0; i < run.pairs; ++i) {
        const Source source = Source(i % int(Source::count));
        Bits a;
        Bits b;
        g.pair(source, op, a, b);
        const Outcome want = op == Op::compare ? hardware_compare(a, b) : hardware_op(op, a, b);
        const Outcome got = op == Op::compare ? soft_compare(a, b) : soft_op(op, a, b);
        ASSERT_TRUE(want == got) << what << " of " << describe(a) << " and " << describe(b) << " ("
                                 << source_names[int(source)] << ", pair " << i << "): x87 stop " << want.stop << " "
                                 << describe(want.value) << ", software stop " << got.stop << " "
                                 << describe(got.value);
        faults += want.stop != 0;
    }
    std::printf("%s: no difference; %ld of them stop\n", what, faults);
}

TEST(SoftExtendedDiff, Addition) { differential(Op::add, "addition"); }
TEST(SoftExtendedDiff, Subtraction) { differential(Op::sub, "subtraction"); }
TEST(SoftExtendedDiff, Multiplication) { differential(Op::mul, "multiplication"); }
TEST(SoftExtendedDiff, Division) { differential(Op::div, "division"); }
TEST(SoftExtendedDiff, SquareRoot) { differential(Op::sqrt, "square root"); }
TEST(SoftExtendedDiff, Comparisons) { differential(Op::compare, "comparisons"); }

// Truncation to a signed 32-bit integer: the program's hardware conversion (the range test,
// then the truncating store) against the software's.
TEST(SoftExtendedDiff, TruncationToInt32)
{
    const DiffRun run = start("truncation to int32");
    const FpTrapsMasked masked;
    Generator g{std::mt19937_64(run.seed + 100)};
    for (long i = 0; i < run.pairs; ++i) {
        const Bits a = trunc_operand(g, i);
        const Outcome want = hardware_trunc(a);
        const Outcome got = soft_trunc(a);
        ASSERT_EQ(got.stop, want.stop) << describe(a);
        if (want.stop == 0) {
            ASSERT_EQ(int32_t(uint32_t(got.value.significand)), int32_t(uint32_t(want.value.significand)))
                << describe(a);
        }
    }
}

// Conversion from 32-bit integers (and the wider ones, which are exact as well).
TEST(SoftExtendedDiff, ConversionFromIntegers)
{
    const DiffRun run = start("conversion from int32");
    std::mt19937_64 rng(run.seed + 200);
    for (long i = 0; i < run.pairs; ++i) {
        const uint64_t r = rng();
        const int32_t v = i < 64 ? int32_t(uint32_t(1) << (i % 32)) * (i < 32 ? 1 : -1) : int32_t(r >> (r & 31));
        const Bits want = bits_of(static_cast<long double>(v));
        const SoftExtended got(v);
        ASSERT_TRUE(got.significand == want.significand && got.sign_exponent == want.sign_exponent) << v;
        const int64_t w = int64_t(r);
        const Bits want64 = bits_of(static_cast<long double>(w));
        const SoftExtended got64(static_cast<long long>(w));
        ASSERT_TRUE(got64.significand == want64.significand && got64.sign_exponent == want64.sign_exponent) << w;
    }
}

}  // namespace
