// Directed cases of the software extended real, in every build: the roundings at the two
// ends of the range that random operands seldom meet. A product just below the smallest
// normal number that rounds up to it must come out normal (exponent 1), and a sum or
// product just below 2^16384 that the rounding carries over the top must stop with 205.
// Each expected result is recorded here, and checked against MPFR at 64 bits with the
// exponent range and the subnormals of the format, and bit for bit against the x87 where
// the machine has one.
#include <gtest/gtest.h>

#include <mpfr.h>

#include <cfenv>
#include <cfloat>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/soft_extended.h"
#include "platform/system/fp_traps.h"

namespace {

std::jmp_buf fault_return;

}  // namespace

// The software real's stops come back here instead of ending the test.
void soft_extended_fault(int number, const void*)
{
    std::longjmp(fault_return, number);
}

namespace {

struct Bits {
    uint64_t significand;
    uint16_t sign_exponent;
};

bool operator==(Bits a, Bits b) { return a.significand == b.significand && a.sign_exponent == b.sign_exponent; }

std::string describe(Bits b)
{
    char text[48];
    std::snprintf(text, sizeof text, "%04x:%016llx", unsigned(b.sign_exponent), (unsigned long long)b.significand);
    return text;
}

enum class Op { add, sub, mul };

const char* op_name(Op op) { return op == Op::add ? "+" : op == Op::sub ? "-" : "*"; }

// An outcome: the stop (0 for none) and, without a stop, the result's bits.
struct Outcome {
    int stop;
    Bits value;
};

bool operator==(const Outcome& a, const Outcome& b) { return a.stop == b.stop && (a.stop != 0 || a.value == b.value); }

std::string describe(const Outcome& o) { return o.stop != 0 ? "stop " + std::to_string(o.stop) : describe(o.value); }

[[gnu::noipa]] Outcome soft_op(Op op, Bits a, Bits b)
{
    const SoftExtended sa(a.significand, a.sign_exponent, 0);
    const SoftExtended sb(b.significand, b.sign_exponent, 0);
    const int stop = setjmp(fault_return);
    if (stop != 0) return {stop, {}};
    SoftExtended r;
    switch (op) {
    case Op::add: r = sa + sb; break;
    case Op::sub: r = sa - sb; break;
    case Op::mul: r = sa * sb; break;
    }
    return {0, {r.significand, r.sign_exponent}};
}

// MPFR with the format's exponent range: the smallest subnormal is 2^-16445 = 0.5 * 2^-16444,
// the largest value lies below 2^16384 = 0.5 * 2^16385.
struct FormatRange {
    mpfr_exp_t emin = mpfr_get_emin();
    mpfr_exp_t emax = mpfr_get_emax();
    FormatRange()
    {
        mpfr_set_emin(-16444);
        mpfr_set_emax(16384);
    }
    ~FormatRange()
    {
        mpfr_set_emin(emin);
        mpfr_set_emax(emax);
    }
};

// The value of a finite encoding, exactly: significand * 2^(e - 16383 - 63), e of a
// subnormal taken as 1. Built from two 32-bit halves, as unsigned long may have 32 bits.
void mpfr_of(mpfr_t r, Bits b)
{
    const int e = b.sign_exponent & 0x7FFF;
    mpfr_set_ui(r, (unsigned long)(b.significand >> 32), MPFR_RNDN);
    mpfr_mul_2ui(r, r, 32, MPFR_RNDN);
    mpfr_add_ui(r, r, (unsigned long)(b.significand & 0xFFFFFFFF), MPFR_RNDN);
    mpfr_mul_2si(r, r, (e == 0 ? 1 : e) - 16383 - 63, MPFR_RNDN);
    if (b.sign_exponent & 0x8000) mpfr_neg(r, r, MPFR_RNDN);
}

// The encoding of a value of the format (finite, already rounded to it).
Bits bits_of_mpfr(const mpfr_t v)
{
    const uint16_t sign = mpfr_signbit(v) ? 0x8000 : 0;
    if (mpfr_zero_p(v)) return {0, sign};
    // v = m * 2^E with m in [0.5, 1): its integer bit stands for 2^(E - 1).
    int biased = int(mpfr_get_exp(v)) - 1 + 16383;
    const int scale = biased >= 1 ? 63 - (biased - 16383) : 16383 - 1 + 63;
    if (biased < 1) biased = 0;
    mpfr_t m, hi;
    mpfr_inits2(64, m, hi, static_cast<mpfr_ptr>(nullptr));
    mpfr_abs(m, v, MPFR_RNDN);
    mpfr_mul_2si(m, m, scale, MPFR_RNDN);  // the significand as an integer, exactly
    mpfr_div_2ui(hi, m, 32, MPFR_RNDN);
    const uint64_t high = mpfr_get_ui(hi, MPFR_RNDZ);
    mpfr_set_ui(hi, (unsigned long)high, MPFR_RNDN);
    mpfr_mul_2ui(hi, hi, 32, MPFR_RNDN);
    mpfr_sub(m, m, hi, MPFR_RNDN);
    const uint64_t low = mpfr_get_ui(m, MPFR_RNDZ);
    mpfr_clears(m, hi, static_cast<mpfr_ptr>(nullptr));
    return {high << 32 | low, uint16_t(sign | biased)};
}

Outcome mpfr_op(Op op, Bits a, Bits b)
{
    const FormatRange range;
    mpfr_t x, y, r;
    mpfr_inits2(64, x, y, r, static_cast<mpfr_ptr>(nullptr));
    mpfr_of(x, a);
    mpfr_of(y, b);
    mpfr_clear_flags();
    int t = 0;
    switch (op) {
    case Op::add: t = mpfr_add(r, x, y, MPFR_RNDN); break;
    case Op::sub: t = mpfr_sub(r, x, y, MPFR_RNDN); break;
    case Op::mul: t = mpfr_mul(r, x, y, MPFR_RNDN); break;
    }
    t = mpfr_check_range(r, t, MPFR_RNDN);
    mpfr_subnormalize(r, t, MPFR_RNDN);
    const Outcome o = mpfr_overflow_p() ? Outcome{205, {}} : Outcome{0, bits_of_mpfr(r)};
    mpfr_clears(x, y, r, static_cast<mpfr_ptr>(nullptr));
    return o;
}

#if defined(__x86_64__) || defined(__i386__)
constexpr bool have_x87 = LDBL_MANT_DIG == 64;

volatile long double ha;
volatile long double hb;
volatile long double hr;

long double x87_of(Bits b)
{
    long double v = 0;
    std::memcpy(&v, &b.significand, 8);
    std::memcpy(reinterpret_cast<char*>(&v) + 8, &b.sign_exponent, 2);
    return v;
}

// The x87 with its traps masked; its overflow flag is the stop the program would make.
Outcome x87_op(Op op, Bits a, Bits b)
{
    const FpTrapsMasked masked;
    ha = x87_of(a);
    hb = x87_of(b);
    std::feclearexcept(FE_ALL_EXCEPT);
    switch (op) {
    case Op::add: hr = ha + hb; break;
    case Op::sub: hr = ha - hb; break;
    case Op::mul: hr = ha * hb; break;
    }
    const int flags = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    const long double v = hr;
    Bits r{};
    std::memcpy(&r.significand, &v, 8);
    std::memcpy(&r.sign_exponent, reinterpret_cast<const char*>(&v) + 8, 2);
    std::feclearexcept(FE_ALL_EXCEPT);
    return flags & FE_INVALID ? Outcome{207, {}} : flags & FE_OVERFLOW ? Outcome{205, {}} : Outcome{0, r};
}
#else
constexpr bool have_x87 = false;
Outcome x87_op(Op, Bits, Bits) { return {}; }
#endif

struct Case {
    const char* what;
    Op op;
    Bits a, b;
    Outcome want;
};

constexpr uint64_t top = uint64_t(1) << 63;
constexpr Outcome overflow{205, {}};

void check(const Case& c)
{
    SCOPED_TRACE(std::string(c.what) + ": " + describe(c.a) + " " + op_name(c.op) + " " + describe(c.b));
    EXPECT_EQ(mpfr_op(c.op, c.a, c.b), c.want) << "MPFR: " << describe(mpfr_op(c.op, c.a, c.b));
    if (have_x87) {
        EXPECT_EQ(x87_op(c.op, c.a, c.b), c.want) << "x87: " << describe(x87_op(c.op, c.a, c.b));
    }
    const Outcome got = soft_op(c.op, c.a, c.b);
    EXPECT_EQ(got, c.want) << "software: " << describe(got) << ", want " << describe(c.want);
}

// Results just below the smallest normal number 2^-16382 (exponent 1, significand 2^63),
// on the subnormals' grid of 2^-16445. Rounding up onto 2^-16382 gives a normal number.
TEST(SoftExtendedDirected, SubnormalThatRoundsUpIsNormal)
{
    const Case cases[] = {
        // 2^-16382 (1 - 2^-64): a tie between 0x7FFF...F (odd) and 2^63 (even).
        {"a tie, both operands normal", Op::mul, {top, 0x0001}, {~uint64_t(0), 0x3FFE}, {0, {top, 0x0001}}},
        {"a tie, negative", Op::mul, {top, 0x8001}, {~uint64_t(0), 0x3FFE}, {0, {top, 0x8001}}},
        // (1 + 2^-63)/2 * (2 - 2^-62) 2^-16382 = 2^-16382 (1 - 2^-125): above the tie.
        {"above the tie", Op::mul, {top | 1, 0x3FFE}, {~uint64_t(1), 0x0001}, {0, {top, 0x0001}}},
        {"above the tie, negative", Op::mul, {top | 1, 0xBFFE}, {~uint64_t(1), 0x0001}, {0, {top, 0x8001}}},
        // 2^-16383 (a subnormal operand) * (2 - 2^-63): the tie again, out of line.
        {"a tie, a subnormal operand", Op::mul, {top >> 1, 0x0000}, {~uint64_t(0), 0x3FFF}, {0, {top, 0x0001}}},
        // 2^-16382 (1 - 2^-64 - 3 * 2^-127): just below the tie, it stays subnormal.
        {"below the tie", Op::mul, {top | 1, 0x3FFE}, {~uint64_t(2), 0x0001}, {0, {top - 1, 0x0000}}},
        // 2^-16382 (1 - 2^-63) exactly: the largest subnormal.
        {"exact, the largest subnormal", Op::mul, {top, 0x0001}, {~uint64_t(1), 0x3FFE}, {0, {top - 1, 0x0000}}},
    };
    for (const Case& c : cases) check(c);
}

// Results just below 2^16384 whose rounding carries out of the significand: over the top
// of the range that is an overflow (205), although the exact value lies below 2^16384.
TEST(SoftExtendedDirected, RoundingCarryOverTheTopOverflows)
{
    const Bits largest{~uint64_t(0), 0x7FFE};  // (2 - 2^-63) 2^16383
    const Case cases[] = {
        // (1 + 2^-63) (2 - 2^-62) = 2 - 2^-124: rounds up to 2.
        {"a product, carried to 2^16384", Op::mul, {top | 1, 0x3FFF}, {~uint64_t(1), 0x7FFE}, overflow},
        {"a negative product", Op::mul, {top | 1, 0xBFFF}, {~uint64_t(1), 0x7FFE}, overflow},
        {"a product, carried to 2^16383", Op::mul, {top | 1, 0x3FFF}, {~uint64_t(1), 0x7FFD}, {0, {top, 0x7FFE}}},
        {"a product, carried to 2", Op::mul, {top | 1, 0x3FFF}, {~uint64_t(1), 0x3FFF}, {0, {top, 0x4000}}},
        // (1 + 2^-63) (2 - 3 * 2^-63) = 2 - 2^-63 - 3 * 2^-126: the largest value.
        {"a product just below, no carry", Op::mul, {top | 1, 0x3FFF}, {~uint64_t(2), 0x7FFE}, {0, largest}},
        // The largest value plus half its unit in the last place (2^16319): a tie, and
        // the largest significand is odd.
        {"a sum, a tie carried over", Op::add, largest, {top, 0x7FBE}, overflow},
        {"a difference, a tie carried over", Op::sub, {~uint64_t(0), 0xFFFE}, {top, 0x7FBE}, overflow},
        {"a sum below the tie", Op::add, largest, {~uint64_t(0), 0x7FBD}, {0, largest}},
    };
    for (const Case& c : cases) check(c);
}

}  // namespace
