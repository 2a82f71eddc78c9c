// The few library functions the tests apply to Extended, on both arithmetics: the
// hardware's own on the x87, and exact equivalents through the bit image or a long double
// (which holds every 80-bit value) on the software real.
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
inline Extended ext_ldexp(Extended v, int e) { return Extended(std::ldexp(static_cast<long double>(v), e)); }
inline Extended ext_trunc(Extended v) { return Extended(std::trunc(static_cast<long double>(v))); }
// The neighbour of a finite v in the 80-bit format, in the direction of toward.
inline Extended ext_nextafter(Extended v, Extended toward)
{
    if (ext_isnan(v) || ext_isnan(toward)) return v;
    const long double a = static_cast<long double>(v);
    const long double t = static_cast<long double>(toward);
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
