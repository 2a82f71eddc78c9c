// The software extended real against the x87's recorded outcomes, on every machine: a digest
// of the outcomes (stop and bits) of every operation on fixed operand pairs, one per
// operation and generator, against the digests the x87 gave (soft_extended_recorded.h).
// Where the x87 is at hand (x86-64) its own outcomes are digested too and must match the
// record, so the record cannot go stale; where it is not (aarch64, 32-bit ARM, s390x,
// WebAssembly) the software real alone, with its own 128-bit arithmetic on 32-bit ARM, must
// give the x87's bits. The differential test on x86-64 names the first pair that differs.
//
// INTERSECT_DIFF_RECORD=1 prints the table from the x87's outcomes, to be written into
// soft_extended_recorded.h when the pairs change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "platform/system/fp_traps.h"
#include "tests/platform/base/soft_extended_pairs.h"

namespace {

constexpr uint64_t recorded_seed = 20261225;
constexpr long pairs_per_source = 20000;

struct Recorded {
    const char* operation;
    int source;  // the generator, or the kind of operand of a conversion
    uint64_t digest;
};

#include "tests/platform/base/soft_extended_recorded.h"

// FNV-1a over the outcome's bytes, written out one by one so that every machine hashes
// the same bytes whatever its byte order.
struct Digest {
    uint64_t h = 0xcbf29ce484222325;
    void byte(uint8_t b) { h = (h ^ b) * 0x100000001b3; }
    void add(const Outcome& o)
    {
        const uint64_t sig = o.stop != 0 ? 0 : o.value.significand;
        const uint16_t se = o.stop != 0 ? 0 : o.value.sign_exponent;
        byte(uint8_t(o.stop));
        byte(uint8_t(o.stop >> 8));
        byte(uint8_t(se));
        byte(uint8_t(se >> 8));
        for (int i = 0; i < 64; i += 8) byte(uint8_t(sig >> i));
    }
};

bool recording() { return std::getenv("INTERSECT_DIFF_RECORD") != nullptr; }

uint64_t recorded(const char* operation, int source)
{
    for (const Recorded& r : recorded_digests) {
        if (std::strcmp(r.operation, operation) == 0 && r.source == source) return r.digest;
    }
    ADD_FAILURE() << "no recorded digest for " << operation << ", source " << source;
    return 0;
}

// Compares (or prints, when recording) one digest of software and one of hardware outcomes.
void check(const char* operation, int source, const char* source_name, const Digest& soft, const Digest* x87)
{
    if (recording()) {
        std::printf("    {\"%s\", %d, 0x%016llx},  // %s\n", operation, source,
                    (unsigned long long)(x87 != nullptr ? x87->h : soft.h), source_name);
        return;
    }
    const uint64_t want = recorded(operation, source);
    EXPECT_EQ(soft.h, want) << operation << ", " << source_name << ": the software real differs from the x87";
    if (x87 != nullptr) {
        EXPECT_EQ(x87->h, want) << operation << ", " << source_name << ": the record is not the x87's";
    }
}

void recorded_operation(Op op, const char* operation)
{
    const FpTrapsMasked masked;
    for (int s = 0; s < int(Source::count); ++s) {
        const Source source = Source(s);
        Generator g{std::mt19937_64(recorded_seed + 16 * uint64_t(op) + uint64_t(s))};
        Digest soft;
        [[maybe_unused]] Digest x87;
        for (long i = 0; i < pairs_per_source; ++i) {
            Bits a;
            Bits b;
            g.pair(source, op, a, b);
            soft.add(op == Op::compare ? soft_compare(a, b) : soft_op(op, a, b));
#ifdef INTERSECT_X87_REFERENCE
            x87.add(op == Op::compare ? hardware_compare(a, b) : hardware_op(op, a, b));
#endif
        }
#ifdef INTERSECT_X87_REFERENCE
        check(operation, s, source_names[s], soft, &x87);
#else
        check(operation, s, source_names[s], soft, nullptr);
#endif
    }
}

TEST(SoftExtendedRecorded, Addition) { recorded_operation(Op::add, "addition"); }
TEST(SoftExtendedRecorded, Subtraction) { recorded_operation(Op::sub, "subtraction"); }
TEST(SoftExtendedRecorded, Multiplication) { recorded_operation(Op::mul, "multiplication"); }
TEST(SoftExtendedRecorded, Division) { recorded_operation(Op::div, "division"); }
TEST(SoftExtendedRecorded, SquareRoot) { recorded_operation(Op::sqrt, "square root"); }
TEST(SoftExtendedRecorded, Comparisons) { recorded_operation(Op::compare, "comparisons"); }

TEST(SoftExtendedRecorded, TruncationToInt32)
{
    const FpTrapsMasked masked;
    Generator g{std::mt19937_64(recorded_seed + 100)};
    Digest soft[4];
    [[maybe_unused]] Digest x87[4];
    for (long i = 0; i < 4 * pairs_per_source; ++i) {
        const Bits a = trunc_operand(g, i);
        soft[i % 4].add(soft_trunc(a));
#ifdef INTERSECT_X87_REFERENCE
        x87[i % 4].add(hardware_trunc(a));
#endif
    }
    const char* const kinds[] = {"any bits", "near whole numbers", "beside the ends of the range", "subnormals"};
    for (int k = 0; k < 4; ++k) {
#ifdef INTERSECT_X87_REFERENCE
        check("truncation to int32", k, kinds[k], soft[k], &x87[k]);
#else
        check("truncation to int32", k, kinds[k], soft[k], nullptr);
#endif
    }
}

TEST(SoftExtendedRecorded, ConversionFromIntegers)
{
    std::mt19937_64 rng(recorded_seed + 200);
    Digest soft[2];
    [[maybe_unused]] Digest x87[2];
    for (long i = 0; i < pairs_per_source; ++i) {
        const uint64_t r = rng();
        const int32_t v = i < 64 ? int32_t(uint32_t(1) << (i % 32)) * (i < 32 ? 1 : -1) : int32_t(r >> (r & 31));
        const int64_t w = int64_t(r);
        const SoftExtended got(v);
        const SoftExtended got64(static_cast<long long>(w));
        soft[0].add({0, {got.significand, got.sign_exponent}});
        soft[1].add({0, {got64.significand, got64.sign_exponent}});
#ifdef INTERSECT_X87_REFERENCE
        x87[0].add({0, bits_of(static_cast<long double>(v))});
        x87[1].add({0, bits_of(static_cast<long double>(w))});
#endif
    }
    const char* const kinds[] = {"int32", "int64"};
    for (int k = 0; k < 2; ++k) {
#ifdef INTERSECT_X87_REFERENCE
        check("conversion", k, kinds[k], soft[k], &x87[k]);
#else
        check("conversion", k, kinds[k], soft[k], nullptr);
#endif
    }
}

}  // namespace
