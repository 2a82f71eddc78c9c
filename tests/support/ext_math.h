// The few library functions the tests apply to Extended, on both arithmetics: the
// hardware's own on the x87, and exact equivalents through the bit image on the software
// real (whose machine's long double may be a quad real or a mere double).
#pragma once

#include <cmath>

#include "plot/types.h"

inline bool ext_signbit(Extended v) { return extended_bits(v).negative; }
inline bool ext_isinf(Extended v)
{
    const ExtendedBits b = extended_bits(v);
    return b.exponent == 0x7FFF && (b.significand << 1) == 0;
}
inline bool ext_isnan(Extended v)
{
    const ExtendedBits b = extended_bits(v);
    return b.exponent == 0x7FFF && (b.significand << 1) != 0;
}

// The special values of the 80-bit format from their bit images: the limits of long double
// are those of a wider format on some machines (a 128-bit quad real on aarch64).
inline Extended ext_max() { return extended_from_bits({false, 0x7FFE, ~uint64_t(0)}); }
inline Extended ext_min_normal() { return extended_from_bits({false, 1, uint64_t(1) << 63}); }
inline Extended ext_true_min() { return extended_from_bits({false, 0, 1}); }
inline Extended ext_infinity() { return extended_from_bits({false, 0x7FFF, uint64_t(1) << 63}); }
inline Extended ext_quiet_nan() { return extended_from_bits({false, 0x7FFF, uint64_t(3) << 62}); }
// The x87's own signalling NaN: quiet bit clear, the next payload bit set.
inline Extended ext_signaling_nan() { return extended_from_bits({false, 0x7FFF, uint64_t(5) << 61}); }

#ifdef INTERSECT_HARDWARE_EXTENDED
inline Extended ext_ldexp(Extended v, int e) { return std::ldexp(v, e); }
inline Extended ext_trunc(Extended v) { return std::trunc(v); }
inline Extended ext_nextafter(Extended v, Extended toward) { return std::nextafter(v, toward); }
#else
// v * 2^e rounded once, as the library's ldexp: an exponent moved in the bit image, or
// below the normal range one multiplication by a power of two; infinity beyond the range.
inline Extended ext_ldexp(Extended v, int e)
{
    ExtendedBits b = extended_bits(v);
    if (b.exponent == 0x7FFF || b.significand == 0) return v;
    int exponent = b.exponent == 0 ? 1 : b.exponent;
    const int lz = __builtin_clzll(b.significand);  // subnormals and pseudo-denormals normalised
    b.significand <<= lz;
    exponent -= lz;
    const long n = long(exponent) + e;
    if (n >= 0x7FFF) return extended_from_bits({b.negative, 0x7FFF, uint64_t(1) << 63});
    if (n >= 1) return extended_from_bits({b.negative, uint16_t(n), b.significand});
    // At exponent 1 times 2^(n - 1); below half the smallest subnormal it is zero.
    if (n < -63) return extended_from_bits({b.negative, 0, 0});
    return extended_from_bits({b.negative, 1, b.significand}) *
           extended_from_bits({false, uint16_t(16382 + n), uint64_t(1) << 63});
}
// Toward zero: the fraction bits of the significand cleared.
inline Extended ext_trunc(Extended v)
{
    ExtendedBits b = extended_bits(v);
    if (b.exponent == 0x7FFF || b.exponent >= 16383 + 63) return v;
    if (b.exponent < 16383) return extended_from_bits({b.negative, 0, 0});
    b.significand &= ~uint64_t(0) << (16383 + 63 - b.exponent);
    return extended_from_bits(b);
}
// The neighbour of a finite v in the 80-bit format, in the direction of toward.
inline Extended ext_nextafter(Extended v, Extended toward)
{
    if (ext_isnan(v) || ext_isnan(toward)) return v;
    const Extended a = v;
    const Extended t = toward;
    if (a == t) return toward;
    ExtendedBits b = extended_bits(v);
    if (b.exponent == 0 && b.significand == 0) {
        return extended_from_bits({t < a, 0, 1});  // the smallest subnormal toward it
    }
    const bool away = (t > a) != b.negative;  // the magnitude grows
    if (away) {
        if (b.significand == ~uint64_t(0)) {
            b.significand = uint64_t(1) << 63;
            ++b.exponent;
        } else if (++b.significand == (uint64_t(1) << 63) && b.exponent == 0) {
            b.exponent = 1;
        }
    } else if (b.significand == (uint64_t(1) << 63) && b.exponent > 1) {
        b.significand = ~uint64_t(0);
        --b.exponent;
    } else if (--b.significand < (uint64_t(1) << 63) && b.exponent == 1) {
        b.exponent = 0;
    }
    return extended_from_bits(b);
}
#endif
