// MPFR at 64-bit precision as an independent reference for 80-bit arithmetic: each
// operation rounded to nearest, ties to even, exactly as one x87 operation.
#pragma once

// <cstdint> first: with it mpfr.h declares its functions of uintmax_t.
#include <cstdint>

#include <mpfr.h>

#include <cstring>

#include "plot/types.h"

// Between an Extended and MPFR through the bit image, exactly, whatever the machine's
// long double is (the x87's real, a quad real, or on 32-bit ARM a mere double).
inline void ref_set(mpfr_t x, Extended v)
{
    const ExtendedBits b = extended_bits(v);
    if (b.exponent == 0x7FFF) {
        if ((b.significand << 1) == 0) {
            mpfr_set_inf(x, b.negative ? -1 : 1);
        } else {
            mpfr_set_nan(x);
        }
        return;
    }
    mpfr_set_uj_2exp(x, b.significand, (b.exponent == 0 ? 1 : b.exponent) - 16383 - 63, MPFR_RNDN);
    if (b.negative) mpfr_neg(x, x, MPFR_RNDN);
}

// The 80-bit value nearest to x, ties to even, subnormals rounded once at their own width.
inline Extended ref_get(const mpfr_t x)
{
    const bool negative = mpfr_signbit(x) != 0;
    if (mpfr_nan_p(x)) return extended_from_bits({negative, 0x7FFF, uint64_t(3) << 62});
    if (mpfr_inf_p(x)) return extended_from_bits({negative, 0x7FFF, uint64_t(1) << 63});
    if (mpfr_zero_p(x)) return extended_from_bits({negative, 0, 0});
    mpfr_t r;
    mpfr_init2(r, mpfr_get_prec(x) > 64 ? mpfr_get_prec(x) : 64);
    mpfr_abs(r, x, MPFR_RNDN);
    ExtendedBits b{negative, 0, 0};
    const long e = mpfr_get_exp(r);  // |x| in [2^(e-1), 2^e)
    if (e - 1 + 16383 >= 1) {
        mpfr_prec_round(r, 64, MPFR_RNDN);
        const long rounded_e = mpfr_get_exp(r);  // one more when the rounding carried
        if (rounded_e - 1 + 16383 >= 0x7FFF) {
            b = {negative, 0x7FFF, uint64_t(1) << 63};
        } else {
            mpfr_mul_2si(r, r, 64 - rounded_e, MPFR_RNDN);
            b = {negative, uint16_t(rounded_e - 1 + 16383), uint64_t(mpfr_get_uj(r, MPFR_RNDN))};
        }
    } else {
        // Below the normal range: a whole number of the smallest subnormal, 2^-16445; one
        // that rounds up to 2^63 of them is the smallest normal number.
        mpfr_mul_2si(r, r, 16445, MPFR_RNDN);
        const uint64_t k = uint64_t(mpfr_get_uj(r, MPFR_RNDN));
        b = {negative, uint16_t(k >> 63), k};
    }
    mpfr_clear(r);
    return extended_from_bits(b);
}

struct Ref {
    mpfr_t v;
    Ref()
    {
        mpfr_init2(v, 64);
        mpfr_set_zero(v, 1);
    }
    Ref(Extended x)
    {
        mpfr_init2(v, 64);
        ref_set(v, x);
    }
#ifndef INTERSECT_HARDWARE_EXTENDED
    Ref(long double x) : Ref(Extended(x)) {}
    Ref(double x) : Ref(Extended(x)) {}
#endif
    Ref(const Ref& o)
    {
        mpfr_init2(v, 64);
        mpfr_set(v, o.v, MPFR_RNDN);
    }
    Ref& operator=(const Ref& o)
    {
        mpfr_set(v, o.v, MPFR_RNDN);
        return *this;
    }
    ~Ref() { mpfr_clear(v); }
    Extended ext() const { return ref_get(v); }
    // Truncated toward zero, as a conversion to int truncates.
    long trunc() const { return mpfr_get_si(v, MPFR_RNDZ); }
};

// clang-format off
inline Ref operator+(const Ref& a, const Ref& b) { Ref r; mpfr_add(r.v, a.v, b.v, MPFR_RNDN); return r; }
inline Ref operator-(const Ref& a, const Ref& b) { Ref r; mpfr_sub(r.v, a.v, b.v, MPFR_RNDN); return r; }
inline Ref operator*(const Ref& a, const Ref& b) { Ref r; mpfr_mul(r.v, a.v, b.v, MPFR_RNDN); return r; }
inline Ref operator/(const Ref& a, const Ref& b) { Ref r; mpfr_div(r.v, a.v, b.v, MPFR_RNDN); return r; }
inline Ref operator-(const Ref& a) { Ref r; mpfr_neg(r.v, a.v, MPFR_RNDN); return r; }
// clang-format on
inline Ref ref_sqrt(const Ref& a)
{
    Ref r;
    mpfr_sqrt(r.v, a.v, MPFR_RNDN);
    return r;
}

// The nearest 80-bit value to a decimal text, as the compiler rounds a literal.
inline Extended ref_decimal(const char* text)
{
    Ref r;
    mpfr_set_str(r.v, text, 10, MPFR_RNDN);
    return r.ext();
}

// The 80-bit value of a hexadecimal text (0x1.8p-3), exactly where it has 64 bits or fewer:
// the tests' bit-exact constants, which a long double of 53 bits would round.
inline Extended ref_hex(const char* text)
{
    Ref r;
    mpfr_set_str(r.v, text, 16, MPFR_RNDN);
    return r.ext();
}

// Same bits, so that -0 and 0 (and every last bit) are told apart.
inline bool same_bits(Extended a, Extended b)
{
    const ExtendedBits x = extended_bits(a);
    const ExtendedBits y = extended_bits(b);
    return x.negative == y.negative && x.exponent == y.exponent && x.significand == y.significand;
}
