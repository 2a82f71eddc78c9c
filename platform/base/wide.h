// The unsigned 128-bit integer of the software real and the number-to-text conversion:
// the compiler's own where it has one (64-bit targets), else PortableWide, two 64-bit
// halves with the same arithmetic modulo 2^128 (32-bit ARM, where GCC has none).
#pragma once

#include <cstdint>

struct PortableWide {
    uint64_t hi;
    uint64_t lo;

    PortableWide() = default;
    constexpr PortableWide(uint64_t v) : hi(0), lo(v) {}
    constexpr PortableWide(uint64_t h, uint64_t l) : hi(h), lo(l) {}
    constexpr explicit operator uint64_t() const { return lo; }
    constexpr explicit operator bool() const { return (hi | lo) != 0; }
};

namespace portable_wide_detail {

// The full product of two 32-bit halves' worth of 64-bit factors.
constexpr PortableWide mul_64(uint64_t a, uint64_t b)
{
    const uint64_t a_lo = uint32_t(a), a_hi = a >> 32;
    const uint64_t b_lo = uint32_t(b), b_hi = b >> 32;
    const uint64_t ll = a_lo * b_lo;
    const uint64_t lh = a_lo * b_hi;
    const uint64_t hl = a_hi * b_lo;
    const uint64_t hh = a_hi * b_hi;
    const uint64_t middle = (ll >> 32) + uint32_t(lh) + uint32_t(hl);  // below 3 * 2^32
    return PortableWide(hh + (lh >> 32) + (hl >> 32) + (middle >> 32), (middle << 32) | uint32_t(ll));
}

// floor((hi * 2^64 + lo) / d) for hi < d (so the quotient fits 64 bits), and its remainder:
// long division in 32-bit digits with the divisor normalised, each digit estimated from
// the top two digits and the divisor's top digit, then corrected.
constexpr uint64_t div_128_64(uint64_t hi, uint64_t lo, uint64_t d, uint64_t& remainder)
{
    const int s = __builtin_clzll(d);
    d <<= s;
    const uint64_t n_hi = s == 0 ? hi : (hi << s) | (lo >> (64 - s));
    const uint64_t n_lo = lo << s;
    const uint64_t d1 = d >> 32, d0 = uint32_t(d);
    const uint64_t n1 = n_lo >> 32, n0 = uint32_t(n_lo);
    const auto digit = [&](uint64_t top, uint64_t next) {
        // (top * 2^32 + next) / d, below 2^32, for top < d.
        uint64_t q = top / d1;
        uint64_t r = top - q * d1;
        while (q >> 32 != 0 || q * d0 > ((r << 32) | next)) {
            --q;
            r += d1;
            if (r >> 32 != 0) break;
        }
        return q;
    };
    const uint64_t q1 = digit(n_hi, n1);
    const uint64_t mid = ((n_hi << 32) | n1) - q1 * d;
    const uint64_t q0 = digit(mid, n0);
    const uint64_t rest = ((mid << 32) | n0) - q0 * d;
    remainder = rest >> s;
    return (q1 << 32) | q0;
}

}  // namespace portable_wide_detail

constexpr PortableWide operator|(PortableWide a, PortableWide b) { return {a.hi | b.hi, a.lo | b.lo}; }
constexpr PortableWide operator&(PortableWide a, PortableWide b) { return {a.hi & b.hi, a.lo & b.lo}; }
constexpr PortableWide operator+(PortableWide a, PortableWide b)
{
    const uint64_t lo = a.lo + b.lo;
    return {a.hi + b.hi + (lo < a.lo), lo};
}
constexpr PortableWide operator-(PortableWide a, PortableWide b) { return {a.hi - b.hi - (a.lo < b.lo), a.lo - b.lo}; }
constexpr PortableWide operator*(PortableWide a, PortableWide b)
{
    PortableWide p = portable_wide_detail::mul_64(a.lo, b.lo);
    p.hi += a.hi * b.lo + a.lo * b.hi;
    return p;
}
constexpr PortableWide operator<<(PortableWide a, int n)
{
    if (n == 0) return a;
    if (n >= 64) return {a.lo << (n - 64), 0};
    return {(a.hi << n) | (a.lo >> (64 - n)), a.lo << n};
}
constexpr PortableWide operator>>(PortableWide a, int n)
{
    if (n == 0) return a;
    if (n >= 64) return {0, a.hi >> (n - 64)};
    return {a.hi >> n, (a.lo >> n) | (a.hi << (64 - n))};
}
constexpr bool operator==(PortableWide a, PortableWide b) { return a.hi == b.hi && a.lo == b.lo; }
constexpr bool operator<(PortableWide a, PortableWide b) { return a.hi != b.hi ? a.hi < b.hi : a.lo < b.lo; }
constexpr bool operator>(PortableWide a, PortableWide b) { return b < a; }
constexpr bool operator<=(PortableWide a, PortableWide b) { return !(b < a); }
constexpr bool operator>=(PortableWide a, PortableWide b) { return !(a < b); }
constexpr PortableWide& operator<<=(PortableWide& a, int n) { return a = a << n; }
constexpr PortableWide& operator|=(PortableWide& a, PortableWide b) { return a = a | b; }

// Quotient and remainder; a divisor of 64 bits takes two 128-by-64 steps, a wider one the
// binary long division.
constexpr void divide(PortableWide n, PortableWide d, PortableWide& quotient, PortableWide& remainder)
{
    if (d.hi == 0) {
        uint64_t r = 0;
        const uint64_t q_hi = n.hi / d.lo;
        const uint64_t q_lo = portable_wide_detail::div_128_64(n.hi % d.lo, n.lo, d.lo, r);
        quotient = {q_hi, q_lo};
        remainder = r;
        return;
    }
    quotient = 0;
    remainder = 0;
    for (int i = 127; i >= 0; --i) {
        remainder = (remainder << 1) | ((n >> i) & 1);
        if (remainder >= d) {
            remainder = remainder - d;
            quotient = quotient | (PortableWide(1) << i);
        }
    }
}
constexpr PortableWide operator/(PortableWide n, PortableWide d)
{
    PortableWide q, r;
    divide(n, d, q, r);
    return q;
}
constexpr PortableWide operator%(PortableWide n, PortableWide d)
{
    PortableWide q, r;
    divide(n, d, q, r);
    return r;
}

#if defined(__SIZEOF_INT128__)
using Wide = unsigned __int128;
#else
using Wide = PortableWide;
#endif
