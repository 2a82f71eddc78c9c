// The operand pairs and outcomes of the software real's differential tests: the pairs from
// mixed generators, the same on every machine for a seed; each operation on the software
// real with its stop (the fault routine below records it, in place of the one that ends
// the program); on x86-64 the same operation on the x87, with its traps masked and its
// flags telling the stop that the program would make (invalid 207, division by zero 200,
// overflow 205). Included by one source file of each test program, which uses the helpers
// of its own operations (the others are marked maybe_unused).
#pragma once

#include <fenv.h>

#include <cfloat>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>

#include "platform/base/soft_extended.h"

// The operations below are called as they stand, their operands not followed in from the
// caller (a constant folded in would take the fault out of the setjmp's reach); clang has
// no noipa, and its noinline keeps the call.
#ifdef __clang__
#define SOFT_PAIRS_OPAQUE gnu::noinline
#else
#define SOFT_PAIRS_OPAQUE gnu::noipa
#endif

namespace {

std::jmp_buf fault_return;

}  // namespace

void soft_extended_fault(int number, const void*) { std::longjmp(fault_return, number); }

namespace {

struct Bits {
    uint64_t significand;
    uint16_t sign_exponent;
};

SoftExtended soft(Bits b) { return SoftExtended(b.significand, b.sign_exponent, 0); }

// Operand generators: each draws one pair for the operation it is asked for.
enum class Source { uniform, near_one, near_overflow, near_underflow, subnormal, tie, cancellation, special, count };
const char* const source_names[] = {"uniform bits", "near 1",     "near overflow", "near underflow",
                                    "subnormals",   "exact ties", "cancellations", "special encodings"};

// Zeros, infinities, quiet and signalling NaNs with equal and unequal payloads, the
// unsupported encodings (pseudo-NaN, pseudo-infinity, unnormal, pseudo-zero), a
// pseudo-denormal, subnormals and the ends of the normal range.
// clang-format off
const Bits special_encodings[] = {
    {0, 0}, {0, 0x8000},
    {uint64_t(1) << 63, 0x7FFF}, {uint64_t(1) << 63, 0xFFFF},
    {0xC000000000000000, 0x7FFF}, {0xC000000000000000, 0xFFFF}, {0xC000000000000001, 0x7FFF},
    {0xC000000000000001, 0xFFFF}, {0xFFFFFFFFFFFFFFFF, 0x7FFF}, {0xE000000000000000, 0xFFFF},
    {0x8000000000000001, 0x7FFF}, {0xA000000000000000, 0xFFFF},
    {0x4000000000000000, 0x7FFF}, {0, 0x7FFF}, {0x4000000000000000, 0x3FFF}, {0, 0x3FFF},
    {0x8000000000000000, 0x0000}, {0xFFFFFFFFFFFFFFFF, 0x8000}, {1, 0}, {0x7FFFFFFFFFFFFFFF, 0x8000},
    {0x8000000000000000, 0x0001}, {0xFFFFFFFFFFFFFFFF, 0x7FFE}, {0xFFFFFFFFFFFFFFFF, 0xFFFE},
    {0x8000000000000000, 0x3FFF}, {0x8000000000000000, 0xBFFF},
};
// clang-format on
enum class Op { add, sub, mul, div, sqrt, compare };

struct Generator {
    std::mt19937_64 rng;

    uint64_t bits() { return rng(); }
    // The same draws on every machine (the library's distributions are not: without a
    // 128-bit integer, its uniform integers take another way).
    int between(int lo, int hi) { return lo + int(rng() % uint64_t(hi - lo + 1)); }
    uint16_t sign() { return (rng() & 1) != 0 ? 0x8000 : 0; }
    // A significand with its integer bit, often with long runs of zeros or ones at the end.
    uint64_t normal_significand()
    {
        uint64_t m = bits() | (uint64_t(1) << 63);
        switch (rng() % 4) {
        case 0: m &= ~uint64_t(0) << between(1, 63); break;
        case 1: m |= ~(~uint64_t(0) << between(1, 62)); break;
        default: break;
        }
        return m;
    }
    Bits normal(int exponent) { return {normal_significand(), uint16_t(sign() | exponent)}; }
    int clamp_exponent(int e) { return e < 1 ? 1 : e > 0x7FFE ? 0x7FFE : e; }

    void pair(Source source, Op op, Bits& a, Bits& b)
    {
        switch (source) {
        case Source::uniform:
            a = {bits(), uint16_t(bits())};
            b = {bits(), uint16_t(bits())};
            return;
        case Source::near_one: {
            const uint64_t near = rng() & 1 ? (uint64_t(1) << 63) + (bits() >> between(1, 63))
                                            : ~uint64_t(0) - (bits() >> between(1, 63));
            a = {near, uint16_t(sign() | (0x3FFF + between(-2, 1)))};
            b = normal(0x3FFF + between(-2, 1));
            return;
        }
        case Source::near_overflow: {
            const int top = 0x7FFE;
            const int ea = between(op == Op::add || op == Op::sub || op == Op::compare ? top - 2 : 0x3FFF, top);
            int eb = ea;
            if (op == Op::mul) eb = clamp_exponent(top + 0x3FFF - ea + between(-1, 1));
            if (op == Op::div) eb = clamp_exponent(ea - top + 0x3FFF + between(-1, 1));
            a = normal(ea);
            b = normal(eb);
            if (rng() % 3 == 0) a.significand = ~uint64_t(0);
            if (op == Op::add || op == Op::sub) b.sign_exponent = uint16_t((a.sign_exponent & 0x8000) | eb);
            return;
        }
        case Source::near_underflow: {
            const int ea = between(1, 0x3FFF);
            int eb = between(1, 80);
            if (op == Op::mul) eb = clamp_exponent(0x3FFF - ea + between(-70, 2));
            if (op == Op::div) eb = clamp_exponent(ea + 0x3FFF + between(-2, 70));
            a = normal(op == Op::add || op == Op::sub || op == Op::compare ? between(1, 80) : ea);
            b = normal(eb);
            return;
        }
        case Source::subnormal:
            a = {bits() >> between(0, 63), uint16_t(sign())};  // pseudo-denormals too, when bit 63 is set
            b = rng() & 1 ? Bits{bits() >> between(0, 63), sign()} : normal(between(1, 0x7FFE));
            if (rng() & 1) std::swap(a, b);
            return;
        case Source::tie: {
            if (op == Op::mul) {
                // Odd 33-bit and 32-bit factors: the product's last set bit is its round bit.
                a = {((bits() >> 31) | 1) << 31 | (uint64_t(1) << 63), uint16_t(sign() | between(0x3000, 0x4FFF))};
                b = {((bits() >> 32) | 1) << 32 | (uint64_t(1) << 63), uint16_t(sign() | between(0x3000, 0x4FFF))};
                return;
            }
            // Half a unit in the last place of a, or a little more or less.
            const int ea = between(100, 0x7FF0);
            a = normal(ea);
            const int shift = between(63, 66);
            b = {(uint64_t(1) << 63) | (rng() % 4 == 0 ? bits() & 3 : 0), uint16_t(sign() | (ea - shift + 1))};
            if (rng() & 1) std::swap(a, b);
            return;
        }
        case Source::cancellation: {
            const int ea = between(2, 0x7FFD);
            a = normal(ea);
            b = a;
            b.significand ^= bits() >> between(1, 63);
            b.significand |= uint64_t(1) << 63;
            b.sign_exponent = uint16_t((rng() & 1 ? a.sign_exponent ^ 0x8000 : a.sign_exponent) +
                                       (rng() % 4 == 0 ? between(-1, 1) : 0));
            return;
        }
        case Source::special: {
            constexpr int n = sizeof special_encodings / sizeof special_encodings[0];
            a = special_encodings[rng() % n];
            b = rng() % 4 == 0 ? normal(between(1, 0x7FFE)) : special_encodings[rng() % n];
            if (rng() & 1) std::swap(a, b);
            return;
        }
        case Source::count: break;
        }
    }
};

[[maybe_unused]] std::string describe(Bits b)
{
    char text[48];
    std::snprintf(text, sizeof text, "%04x:%016llx", unsigned(b.sign_exponent), (unsigned long long)b.significand);
    return text;
}

// The outcome of one operation: its stop (0 for none) and its bits.
struct Outcome {
    int stop;
    Bits value;
    bool operator==(const Outcome& o) const
    {
        return stop == o.stop && (stop != 0 || (value.significand == o.value.significand &&
                                                value.sign_exponent == o.value.sign_exponent));
    }
};

[[SOFT_PAIRS_OPAQUE]] Outcome soft_op(Op op, Bits a, Bits b)
{
    static volatile SoftExtended result;
    const SoftExtended sa = soft(a);
    const SoftExtended sb = soft(b);
    const int stop = setjmp(fault_return);
    if (stop != 0) return {stop, {}};
    SoftExtended r = sa;
    switch (op) {
    case Op::add: r = sa + sb; break;
    case Op::sub: r = sa - sb; break;
    case Op::mul: r = sa * sb; break;
    case Op::div: r = sa / sb; break;
    case Op::sqrt: r = soft_sqrt(sa); break;
    case Op::compare: r = sa; break;
    }
    result.significand = r.significand;
    result.sign_exponent = r.sign_exponent;
    return {0, {r.significand, r.sign_exponent}};
}

[[SOFT_PAIRS_OPAQUE, maybe_unused]] Outcome soft_compare(Bits a, Bits b)
{
    const SoftExtended sa = soft(a);
    const SoftExtended sb = soft(b);
    volatile int mask = 0;
    const int stop = setjmp(fault_return);
    if (stop != 0) return {stop, {}};
    mask = mask | int(sa < sb) << 0;
    mask = mask | int(sa <= sb) << 1;
    mask = mask | int(sa > sb) << 2;
    mask = mask | int(sa >= sb) << 3;
    mask = mask | int(sa == sb) << 4;
    mask = mask | int(sa != sb) << 5;
    return {0, {uint64_t(mask), 0}};
}

[[SOFT_PAIRS_OPAQUE, maybe_unused]] Outcome soft_trunc(Bits a)
{
    const int stop = setjmp(fault_return);
    if (stop != 0) return {stop, {}};
    return {0, {uint64_t(uint32_t(soft_trunc_to_int32(soft(a)))), 0}};
}

// The operand of the truncation tests, by turns: any bits, near whole numbers, beside the
// ends of the 32-bit range, subnormals.
[[maybe_unused]] Bits trunc_operand(Generator& g, long i)
{
    Bits a;
    switch (i % 4) {
    case 0: a = {g.bits(), uint16_t(g.bits())}; break;
    case 1: a = g.normal(0x3FFF + g.between(-70, 40)); break;
    case 2: {
        // Beside the ends of the range: 2^31 and -2^31 - 1 plus or minus a little.
        a = g.normal(0x3FFF + 31);
        a.significand = (uint64_t(1) << 63) + (g.bits() >> g.between(20, 63)) * (g.bits() & 1 ? 1 : 0);
        if (g.rng() & 1) a.significand = ~uint64_t(0) - (g.bits() >> g.between(20, 63));
        if (g.rng() & 1) a.sign_exponent = uint16_t(a.sign_exponent - 1);
        break;
    }
    default: a = {g.bits() >> g.between(0, 63), g.sign()}; break;
    }
    return a;
}

#if defined(__x86_64__)
#define INTERSECT_X87_REFERENCE 1
static_assert(sizeof(long double) >= 10 && LDBL_MANT_DIG == 64, "the reference is the x87");

long double hardware(Bits b)
{
    long double v = 0;
    std::memcpy(&v, &b.significand, 8);
    std::memcpy(reinterpret_cast<char*>(&v) + 8, &b.sign_exponent, 2);
    return v;
}
Bits bits_of(long double v)
{
    Bits b;
    std::memcpy(&b.significand, &v, 8);
    std::memcpy(&b.sign_exponent, reinterpret_cast<const char*>(&v) + 8, 2);
    return b;
}
// The stop the program would make for the flags an x87 operation raised.
int stop_of_flags(int flags)
{
    if (flags & FE_INVALID) return 207;
    if (flags & FE_DIVBYZERO) return 200;
    if (flags & FE_OVERFLOW) return 205;
    return 0;
}

volatile long double ha;
volatile long double hb;
volatile long double hr;

Outcome hardware_op(Op op, Bits a, Bits b)
{
    ha = hardware(a);
    hb = hardware(b);
    feclearexcept(FE_ALL_EXCEPT);
    switch (op) {
    case Op::add: hr = ha + hb; break;
    case Op::sub: hr = ha - hb; break;
    case Op::mul: hr = ha * hb; break;
    case Op::div: hr = ha / hb; break;
    case Op::sqrt:
#ifdef __MINGW32__
        asm("fsqrt" : "=t"(hr) : "0"(ha));  // the x87's, not MinGW's sqrtl for a NaN result
#else
        hr = __builtin_sqrtl(ha);
#endif
        break;
    case Op::compare: break;
    }
    return {stop_of_flags(fetestexcept(FE_ALL_EXCEPT)), bits_of(hr)};
}

// The six comparisons as a result mask, or the stop of the first one that stops.
[[maybe_unused]] Outcome hardware_compare(Bits a, Bits b)
{
    ha = hardware(a);
    hb = hardware(b);
    int mask = 0;
    int k = 0;
    const auto one = [&](bool r) {
        const int stop = stop_of_flags(fetestexcept(FE_ALL_EXCEPT));
        feclearexcept(FE_ALL_EXCEPT);
        if (stop != 0 && k >= 0) k = -stop;
        if (k >= 0) mask |= int(r) << k++;
    };
    feclearexcept(FE_ALL_EXCEPT);
    one(ha < hb);
    one(ha <= hb);
    one(ha > hb);
    one(ha >= hb);
    one(ha == hb);
    one(ha != hb);
    return k < 0 ? Outcome{-k, {}} : Outcome{0, {uint64_t(mask), 0}};
}

// The truncating store of the program's hardware conversion, after its range test.
[[maybe_unused]] Outcome hardware_trunc(Bits a)
{
    ha = hardware(a);
    feclearexcept(FE_ALL_EXCEPT);
    const long double v = ha;
    if (!(v > -2147483649.0L && v < 2147483648.0L)) return {207, {}};
    int32_t result = 0;
    asm("fisttpl %0" : "=m"(result) : "t"(v) : "st");
    const int stop = stop_of_flags(fetestexcept(FE_ALL_EXCEPT));
    if (stop != 0) return {stop, {}};
    return {0, {uint64_t(uint32_t(result)), 0}};
}
#endif

}  // namespace
