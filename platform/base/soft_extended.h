// The 80-bit extended real in software, with the semantics of the x87 at 64-bit precision:
// 1 sign bit, 15-bit exponent with bias 16383, 64-bit significand with an explicit integer
// bit, subnormals, signed zeros; every operation rounded on its own to nearest, ties to even.
// Division by zero (200), overflow (205) and invalid operations (207) stop the program, as
// the hardware traps do; underflow and inexact results are silent.
//
// Operands that are both normal take the inline path; zeros, subnormals, infinities, NaNs,
// unsupported encodings, and results that overflow or underflow go out of line.
#pragma once

#include <cstdint>

#include "platform/base/wide.h"

struct SoftExtended {
    uint64_t significand;    // with its explicit integer bit (bit 63)
    uint16_t sign_exponent;  // sign in bit 15, biased exponent below

    SoftExtended() = default;
    // The bit image itself; the third argument tells it from the integer conversions.
    constexpr SoftExtended(uint64_t sig, uint16_t se, int) : significand(sig), sign_exponent(se) {}
    // Integers of up to 64 bits, exactly.
    constexpr SoftExtended(int v) : SoftExtended(from_int64(v)) {}
    constexpr SoftExtended(long v) : SoftExtended(from_int64(v)) {}
    constexpr SoftExtended(long long v) : SoftExtended(from_int64(v)) {}
    constexpr SoftExtended(unsigned v) : SoftExtended(from_uint64(v, false)) {}
    constexpr SoftExtended(unsigned long v) : SoftExtended(from_uint64(v, false)) {}
    constexpr SoftExtended(unsigned long long v) : SoftExtended(from_uint64(v, false)) {}

    // For tests and benchmarks, which compare with the hardware's reals: exact from double
    // and from an x87 long double; a wider long double (a 128-bit quad real) is rounded to
    // nearest. Back to a long double that is only a double (32-bit ARM), rounded to
    // nearest. The system's own code writes its constants as _ext literals instead.
    SoftExtended(long double v);
    SoftExtended(double v) : SoftExtended(static_cast<long double>(v)) {}
    SoftExtended(float v) : SoftExtended(static_cast<long double>(v)) {}
    explicit operator long double() const;
    explicit operator double() const { return double(static_cast<long double>(*this)); }

    static constexpr SoftExtended from_uint64(uint64_t magnitude, bool negative)
    {
        const uint16_t sign = negative ? 0x8000 : 0;
        if (magnitude == 0) return SoftExtended(0, sign, 0);
        const int lz = __builtin_clzll(magnitude);
        return SoftExtended(magnitude << lz, uint16_t(sign | (16383 + 63 - lz)), 0);
    }
    static constexpr SoftExtended from_int64(long long v)
    {
        const bool negative = v < 0;
        const uint64_t magnitude = negative ? 0 - uint64_t(v) : uint64_t(v);
        return from_uint64(magnitude, negative);
    }
};

// The stop of a faulting operation, with the code location of the operation in our code.
// The system's run-time stop supplies it (platform/system/soft_extended_fault.cpp), its
// own object file, so that a test can link a definition of its own that records the fault
// instead of ending the program. C linkage: the system's link options name it, so that
// its definition is taken from the system library even though only this one calls it.
extern "C" [[noreturn]] void soft_extended_fault(int number, const void* where);

namespace soft_extended_detail {

constexpr int bias = 16383;
constexpr uint16_t max_exponent = 0x7FFF;

// Both operands are normal numbers: exponent 1 to 7FFE and the integer bit set.
[[gnu::always_inline]] inline bool is_normal(SoftExtended a)
{
    return uint16_t((a.sign_exponent & 0x7FFF) - 1) < 0x7FFE && (a.significand >> 63) != 0;
}
[[gnu::always_inline]] inline bool both_normal(SoftExtended a, SoftExtended b) { return is_normal(a) && is_normal(b); }

// The out-of-line cases.
SoftExtended add_slow(SoftExtended a, SoftExtended b, bool subtract);
SoftExtended mul_slow(SoftExtended a, SoftExtended b);
SoftExtended div_slow(SoftExtended a, SoftExtended b);
// An overflow stops the program at the return address of round_slow itself, which lies in
// the function that the inline operation was expanded in; or, where `overflow` is given,
// sets it for the out-of-line case that called, which stops with its own caller's. The
// code location is worked out only then: in WebAssembly it costs a walk of the stack.
SoftExtended round_slow(bool negative, int exponent, Wide s, bool sticky, bool* overflow);
// -1, 0, 1, or 2 for unordered (a quiet NaN); an ordered comparison stops with 207 on any
// NaN, an equality test only on a signalling one; unsupported encodings always stop.
int compare_slow(SoftExtended a, SoftExtended b, bool ordered);

// The inline operations are always expanded in their caller, also without optimisation, so
// that the return address of an out-of-line case is a code location in the caller.
#define SOFT_EXTENDED_INLINE [[gnu::always_inline]] inline

// Rounds s * 2^(exponent - 127 - bias) (s nonzero, plus a sticky bit below it) to the format.
// `exponent` is the biased exponent that bit 127 of s stands for.
SOFT_EXTENDED_INLINE SoftExtended round_pack(bool negative, int exponent, Wide s, bool sticky, bool* overflow)
{
    const uint64_t hi = uint64_t(s >> 64);
    const int lz = hi != 0 ? __builtin_clzll(hi) : 64 + __builtin_clzll(uint64_t(s));
    exponent -= lz;
    if (exponent < 1 || exponent >= max_exponent) [[unlikely]] {
        return round_slow(negative, exponent + lz, s, sticky, overflow);
    }
    s <<= lz;
    uint64_t sig = uint64_t(s >> 64);
    const uint64_t rest = uint64_t(s);
    const bool round_up = (rest >> 63) != 0 && ((rest << 1) != 0 || sticky || (sig & 1) != 0);
    if (round_up) {
        ++sig;
        if (sig == 0) {
            sig = uint64_t(1) << 63;
            if (++exponent == max_exponent) [[unlikely]]
                return round_slow(negative, exponent - 1 + lz, s >> lz, sticky, overflow);
        }
    }
    return SoftExtended(sig, uint16_t((negative ? 0x8000 : 0) | exponent), 0);
}

// The sum of two finite values m * 2^(e - bias - 63) (e of a subnormal taken as 1), not
// both zero; the caller has applied the sign of a subtraction to negative_b.
SOFT_EXTENDED_INLINE SoftExtended add_finite(bool negative_a, int ea, uint64_t ma, bool negative_b, int eb, uint64_t mb,
                                             bool* overflow)
{
    // The larger magnitude first; selects rather than branches, as the order is random.
    const bool swap = ((Wide(unsigned(ea)) << 64) | ma) < ((Wide(unsigned(eb)) << 64) | mb);
    const int e_big = swap ? eb : ea;
    const int d = swap ? eb - ea : ea - eb;
    const uint64_t m_big = swap ? mb : ma;
    const uint64_t m_small = swap ? ma : mb;
    const bool negative = swap ? negative_b : negative_a;
    const Wide big = Wide(m_big) << 63;
    Wide small = 0;
    bool sticky = false;
    if (d < 127) [[likely]] {
        small = (Wide(m_small) << 63) >> d;
        sticky = d > 63 && (m_small << (127 - d)) != 0;
    } else {
        sticky = m_small != 0;
    }
    // A difference takes the sticky bits below it as one unit off (see round_pack).
    const bool subtract = negative_a != negative_b;
    const Wide sum = subtract ? big - small - Wide(sticky) : big + small;
    if (sum == 0) return SoftExtended(0, 0, 0);  // x + (-x) is +0 when rounding to nearest
    return round_pack(negative, e_big + 1, sum, sticky, overflow);
}

SOFT_EXTENDED_INLINE SoftExtended add_normal(SoftExtended a, SoftExtended b, bool negative_b)
{
    return add_finite((a.sign_exponent & 0x8000) != 0, a.sign_exponent & 0x7FFF, a.significand, negative_b,
                      b.sign_exponent & 0x7FFF, b.significand, nullptr);
}

SOFT_EXTENDED_INLINE SoftExtended mul_normal(SoftExtended a, SoftExtended b)
{
    const bool negative = ((a.sign_exponent ^ b.sign_exponent) & 0x8000) != 0;
    const int exponent = (a.sign_exponent & 0x7FFF) + (b.sign_exponent & 0x7FFF) - bias + 1;
    return round_pack(negative, exponent, Wide(a.significand) * b.significand, false, nullptr);
}

// floor((hi * 2^64 + lo) / d) for hi < d, and its remainder.
SOFT_EXTENDED_INLINE uint64_t divide_wide(uint64_t hi, uint64_t lo, uint64_t d, uint64_t& remainder)
{
#if defined(__x86_64__)
    uint64_t q;
    uint64_t r;
    asm("divq %4" : "=a"(q), "=d"(r) : "a"(lo), "d"(hi), "rm"(d) : "cc");
    remainder = r;
    return q;
#elif defined(__SIZEOF_INT128__)
    const Wide n = (Wide(hi) << 64) | lo;
    remainder = uint64_t(n % d);
    return uint64_t(n / d);
#else
    return portable_wide_detail::div_128_64(hi, lo, d, remainder);
#endif
}

// The quotient of two normalised significands (ma, mb with bit 63 set) as a 128-bit window
// with its integer bit at bit 127 (ma >= mb) or its first fraction bit there (ma < mb).
SOFT_EXTENDED_INLINE SoftExtended div_normalised(bool negative, int exponent, uint64_t ma, uint64_t mb, bool* overflow)
{
    uint64_t remainder;
    if (ma >= mb) {
        const uint64_t q = divide_wide(ma - mb, 0, mb, remainder);
        return round_pack(negative, exponent, (Wide(1) << 127) | (Wide(q) << 63), remainder != 0, overflow);
    }
    const uint64_t q = divide_wide(ma, 0, mb, remainder);
    // The next bit from the remainder: 2r >= mb, and whether anything is left below it.
    const bool half = remainder >= mb - remainder;
    const bool below = half ? remainder != mb - remainder : remainder != 0;
    return round_pack(negative, exponent - 1, (Wide(q) << 64) | (Wide(half) << 63), below, overflow);
}

SOFT_EXTENDED_INLINE SoftExtended div_normal(SoftExtended a, SoftExtended b)
{
    const bool negative = ((a.sign_exponent ^ b.sign_exponent) & 0x8000) != 0;
    const int exponent = (a.sign_exponent & 0x7FFF) - (b.sign_exponent & 0x7FFF) + bias;
    return div_normalised(negative, exponent, a.significand, b.significand, nullptr);
}

// The magnitude order of two finite normal numbers.
SOFT_EXTENDED_INLINE Wide magnitude_key(SoftExtended a)
{
    return (Wide(a.sign_exponent & 0x7FFF) << 64) | a.significand;
}

SOFT_EXTENDED_INLINE int compare(SoftExtended a, SoftExtended b, bool ordered)
{
    if (!both_normal(a, b)) [[unlikely]]
        return compare_slow(a, b, ordered);
    const bool na = (a.sign_exponent & 0x8000) != 0;
    const bool nb = (b.sign_exponent & 0x8000) != 0;
    if (na != nb) return na ? -1 : 1;
    const Wide ka = magnitude_key(a);
    const Wide kb = magnitude_key(b);
    const int c = ka < kb ? -1 : ka > kb ? 1 : 0;
    return na ? -c : c;
}

}  // namespace soft_extended_detail

SOFT_EXTENDED_INLINE SoftExtended operator+(SoftExtended a, SoftExtended b)
{
    using namespace soft_extended_detail;
    if (both_normal(a, b)) [[likely]]
        return add_normal(a, b, (b.sign_exponent & 0x8000) != 0);
    return add_slow(a, b, false);
}
SOFT_EXTENDED_INLINE SoftExtended operator-(SoftExtended a, SoftExtended b)
{
    using namespace soft_extended_detail;
    if (both_normal(a, b)) [[likely]]
        return add_normal(a, b, (b.sign_exponent & 0x8000) == 0);
    return add_slow(a, b, true);
}
SOFT_EXTENDED_INLINE SoftExtended operator*(SoftExtended a, SoftExtended b)
{
    using namespace soft_extended_detail;
    if (both_normal(a, b)) [[likely]]
        return mul_normal(a, b);
    return mul_slow(a, b);
}
SOFT_EXTENDED_INLINE SoftExtended operator/(SoftExtended a, SoftExtended b)
{
    using namespace soft_extended_detail;
    if (both_normal(a, b)) [[likely]]
        return div_normal(a, b);
    return div_slow(a, b);
}
constexpr SoftExtended operator-(SoftExtended a)
{
    return SoftExtended(a.significand, uint16_t(a.sign_exponent ^ 0x8000), 0);
}
constexpr SoftExtended operator+(SoftExtended a) { return a; }
constexpr SoftExtended soft_abs(SoftExtended a)
{
    return SoftExtended(a.significand, uint16_t(a.sign_exponent & 0x7FFF), 0);
}
SoftExtended soft_sqrt(SoftExtended a);

SOFT_EXTENDED_INLINE SoftExtended& operator+=(SoftExtended& a, SoftExtended b) { return a = a + b; }
SOFT_EXTENDED_INLINE SoftExtended& operator-=(SoftExtended& a, SoftExtended b) { return a = a - b; }
SOFT_EXTENDED_INLINE SoftExtended& operator*=(SoftExtended& a, SoftExtended b) { return a = a * b; }
SOFT_EXTENDED_INLINE SoftExtended& operator/=(SoftExtended& a, SoftExtended b) { return a = a / b; }

// Ordered comparisons signal on any NaN, as the compiled hardware comparisons do (FCOMI);
// equality tests only on signalling NaNs (FUCOMI).
SOFT_EXTENDED_INLINE bool operator<(SoftExtended a, SoftExtended b)
{
    return soft_extended_detail::compare(a, b, true) == -1;
}
SOFT_EXTENDED_INLINE bool operator>(SoftExtended a, SoftExtended b)
{
    return soft_extended_detail::compare(a, b, true) == 1;
}
SOFT_EXTENDED_INLINE bool operator<=(SoftExtended a, SoftExtended b)
{
    const int c = soft_extended_detail::compare(a, b, true);
    return c == -1 || c == 0;
}
SOFT_EXTENDED_INLINE bool operator>=(SoftExtended a, SoftExtended b)
{
    const int c = soft_extended_detail::compare(a, b, true);
    return c == 1 || c == 0;
}
SOFT_EXTENDED_INLINE bool operator==(SoftExtended a, SoftExtended b)
{
    return soft_extended_detail::compare(a, b, false) == 0;
}
SOFT_EXTENDED_INLINE bool operator!=(SoftExtended a, SoftExtended b)
{
    return soft_extended_detail::compare(a, b, false) != 0;
}

// Truncation toward zero to a signed 32-bit integer; outside its range, or for a NaN or an
// unsupported encoding, an invalid operation (207).
namespace soft_extended_detail {
int32_t trunc_slow(SoftExtended a);
}
SOFT_EXTENDED_INLINE int32_t soft_trunc_to_int32(SoftExtended a)
{
    using namespace soft_extended_detail;
    const int e = a.sign_exponent & 0x7FFF;
    // |a| in [1, 2^31): the truncated magnitude fits either sign.
    if (e >= bias && e < bias + 31 && (a.significand >> 63) != 0) [[likely]] {
        const uint32_t magnitude = uint32_t(a.significand >> (bias + 63 - e));
        return int32_t((a.sign_exponent & 0x8000) != 0 ? 0 - magnitude : magnitude);
    }
    return trunc_slow(a);
}

// Decimal literals: 0.5_ext is the extended real nearest to 0.5, ties to even, parsed at
// compile time from the literal's text (never through a narrower or wider type).
#include "platform/base/soft_extended_literal.h"
