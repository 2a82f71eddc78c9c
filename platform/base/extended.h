// The one place that chooses the system's real: Extended, an 80-bit extended real with a
// 64-bit significand, and the few operations on it that are not plain arithmetic.
#pragma once

#include <cfloat>
#include <cstdint>

// The reals of this system are 80-bit extended reals with a 64-bit significand: the
// hardware's long double on x86-64, the software real everywhere else (and on x86-64 when
// the build forces it with INTERSECT_SOFT_EXTENDED).
#if defined(__x86_64__) && !defined(INTERSECT_SOFT_EXTENDED)
#define INTERSECT_HARDWARE_EXTENDED 1
#include <cmath>
#include <cstring>
static_assert(LDBL_MANT_DIG == 64, "long double must be the x87 80-bit extended real");
using Extended = long double;

// A decimal constant: the literal itself, which the compiler rounds once to the nearest.
constexpr Extended operator""_ext(long double v) { return v; }
constexpr Extended operator""_ext(unsigned long long v) { return Extended(v); }

#ifdef __MINGW32__
// The x87's own square root: for a result that is a NaN, MinGW's sqrtl (which the compiler
// calls after fsqrt, for errno) gives another NaN than the x87's.
inline Extended ext_sqrt(Extended v)
{
    Extended root;
    asm("fsqrt" : "=t"(root) : "0"(v));
    return root;
}
#else
inline Extended ext_sqrt(Extended v) { return std::sqrt(v); }
#endif
inline Extended ext_abs(Extended v) { return std::fabs(v); }
#else
#include "platform/base/soft_extended.h"
using Extended = SoftExtended;

[[gnu::always_inline]] inline Extended ext_sqrt(Extended v) { return soft_sqrt(v); }
inline Extended ext_abs(Extended v) { return soft_abs(v); }
#endif

// The bit image of an Extended: sign, biased exponent (15 bits), 64-bit significand with
// its explicit integer bit.
struct ExtendedBits {
    bool negative;
    uint16_t exponent;
    uint64_t significand;
};

inline ExtendedBits extended_bits(Extended v)
{
#ifdef INTERSECT_HARDWARE_EXTENDED
    uint64_t significand;
    uint16_t sign_exponent;
    std::memcpy(&significand, &v, 8);
    std::memcpy(&sign_exponent, reinterpret_cast<const char*>(&v) + 8, 2);
#else
    const uint64_t significand = v.significand;
    const uint16_t sign_exponent = v.sign_exponent;
#endif
    return {(sign_exponent & 0x8000) != 0, uint16_t(sign_exponent & 0x7FFF), significand};
}

inline Extended extended_from_bits(ExtendedBits b)
{
    const uint16_t sign_exponent = uint16_t((b.negative ? 0x8000 : 0) | (b.exponent & 0x7FFF));
#ifdef INTERSECT_HARDWARE_EXTENDED
    Extended v = 0;
    std::memcpy(&v, &b.significand, 8);
    std::memcpy(reinterpret_cast<char*>(&v) + 8, &sign_exponent, 2);
    return v;
#else
    return SoftExtended(b.significand, sign_exponent, 0);
#endif
}
