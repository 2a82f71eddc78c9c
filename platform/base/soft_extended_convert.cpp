// Conversions between the software extended real and the hardware's floating-point types,
// for tests and benchmarks only.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "platform/base/soft_extended.h"

#if LDBL_MANT_DIG == 64

SoftExtended::SoftExtended(long double v)
{
    std::memcpy(&significand, &v, 8);
    std::memcpy(&sign_exponent, reinterpret_cast<const char*>(&v) + 8, 2);
}

SoftExtended::operator long double() const
{
    long double v = 0;
    std::memcpy(&v, &significand, 8);
    std::memcpy(reinterpret_cast<char*>(&v) + 8, &sign_exponent, 2);
    return v;
}

#else

// A long double with more than 64 significand bits and at least the x87's exponent range
// (a quad real), which holds every 80-bit value; or one that is a double (32-bit ARM),
// every value of which is an 80-bit value, and to which a conversion rounds.
static_assert((LDBL_MANT_DIG > 64 && LDBL_MAX_EXP >= 16384) || LDBL_MANT_DIG == 53,
              "long double must be a quad real or a double");

SoftExtended::SoftExtended(long double v)
{
    const uint16_t sign = std::signbit(v) ? 0x8000 : 0;
    significand = 0;
    sign_exponent = sign;
    if (v == 0) return;
    if (std::isinf(v)) {
        significand = uint64_t(1) << 63;
        sign_exponent = uint16_t(sign | 0x7FFF);
        return;
    }
    if (std::isnan(v)) {
        significand = uint64_t(3) << 62;
        sign_exponent = uint16_t(sign | 0x7FFF);
        return;
    }
    int e = 0;
    const long double m = std::frexp(std::fabs(v), &e);  // in [1/2, 1)
    int biased = e - 1 + 16383;
    const int shift = biased < 1 ? 1 - biased : 0;  // denormalised below the normal range
    if (shift > 64) return;
    const long double t = std::ldexp(m, 64 - shift);
    uint64_t sig = uint64_t(t);
    const long double rest = t - static_cast<long double>(sig);
    if (rest > 0.5L || (rest == 0.5L && (sig & 1) != 0)) {
        if (++sig == 0) {
            sig = uint64_t(1) << 63;
            ++biased;
        }
    }
    if (shift > 0) biased = (sig >> 63) != 0 ? 1 : 0;
    if (biased >= 0x7FFF) {
        sig = uint64_t(1) << 63;
        biased = 0x7FFF;
    }
    significand = sig;
    sign_exponent = uint16_t(sign | biased);
}

SoftExtended::operator long double() const
{
    const bool negative = (sign_exponent & 0x8000) != 0;
    const int e = sign_exponent & 0x7FFF;
    long double v;
    if (e == 0x7FFF) {
        v = (significand << 1) == 0 ? HUGE_VALL : NAN;
    } else {
        v = std::ldexp(static_cast<long double>(significand), (e == 0 ? 1 : e) - 16383 - 63);
    }
    return negative ? -v : v;
}

#endif
