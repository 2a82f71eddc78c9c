// MPFR at 64-bit precision as an independent reference for 80-bit arithmetic: each
// operation rounded to nearest, ties to even, exactly as one x87 operation.
#pragma once

#include <mpfr.h>

#include <cstring>

#include "plot/types.h"

struct Ref {
    mpfr_t v;
    Ref() { mpfr_init2(v, 64); mpfr_set_zero(v, 1); }
    Ref(long double x) { mpfr_init2(v, 64); mpfr_set_ld(v, x, MPFR_RNDN); }
#ifndef INTERSECT_HARDWARE_EXTENDED
    Ref(Extended x) : Ref(static_cast<long double>(x)) {}
    Ref(double x) : Ref(static_cast<long double>(x)) {}
#endif
    Ref(const Ref& o) { mpfr_init2(v, 64); mpfr_set(v, o.v, MPFR_RNDN); }
    Ref& operator=(const Ref& o) { mpfr_set(v, o.v, MPFR_RNDN); return *this; }
    ~Ref() { mpfr_clear(v); }
    long double ld() const { return mpfr_get_ld(v, MPFR_RNDN); }
};

inline Ref operator+(const Ref& a, const Ref& b) { Ref r; mpfr_add(r.v, a.v, b.v, MPFR_RNDN); return r; }
inline Ref operator-(const Ref& a, const Ref& b) { Ref r; mpfr_sub(r.v, a.v, b.v, MPFR_RNDN); return r; }
inline Ref operator*(const Ref& a, const Ref& b) { Ref r; mpfr_mul(r.v, a.v, b.v, MPFR_RNDN); return r; }
inline Ref operator/(const Ref& a, const Ref& b) { Ref r; mpfr_div(r.v, a.v, b.v, MPFR_RNDN); return r; }
inline Ref operator-(const Ref& a) { Ref r; mpfr_neg(r.v, a.v, MPFR_RNDN); return r; }
inline Ref ref_sqrt(const Ref& a) { Ref r; mpfr_sqrt(r.v, a.v, MPFR_RNDN); return r; }

// The nearest 80-bit value to a decimal text, as the compiler rounds a literal.
inline long double ref_decimal(const char* text)
{
    Ref r;
    mpfr_set_str(r.v, text, 10, MPFR_RNDN);
    return r.ld();
}

// Same bits, so that -0 and 0 (and every last bit) are told apart.
inline bool same_bits(Extended a, Extended b)
{
    const ExtendedBits x = extended_bits(a);
    const ExtendedBits y = extended_bits(b);
    return x.negative == y.negative && x.exponent == y.exponent && x.significand == y.significand;
}
