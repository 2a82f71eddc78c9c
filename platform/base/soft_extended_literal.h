// The compile-time parse of decimal literals into the software extended real: exact integer
// arithmetic on the decimal's digits, one rounding to nearest, ties to even. A literal that
// this parse cannot take (hexadecimal, too many digits, |exponent| above 1000) does not compile.
#pragma once

#include <cstdint>

namespace soft_extended_literal {

// An unsigned big integer in 32-bit limbs, least significant first.
struct Big {
    static constexpr int capacity = 160;  // 5120 bits: 120 digits times 10^1000, plus a margin
    uint32_t limb[capacity] = {};
    // Limbs in use. Zero is len 0, and the top limb in use is never zero; bit_length and compare
    // rely on this.
    int len = 0;
};

// Computes a * factor + addend in place, with the addend entering as the first carry. The largest
// product plus carry still fits 64 bits. Zero with a zero addend stays at len 0, so leading zeros
// of a literal take up no limb.
consteval void mul_add(Big& a, uint32_t factor, uint32_t addend)
{
    uint64_t carry = addend;
    for (int i = 0; i < a.len; ++i) {
        const uint64_t p = uint64_t(a.limb[i]) * factor + carry;
        a.limb[i] = uint32_t(p);
        carry = p >> 32;
    }
    if (carry != 0) {
        // Reaching a throw during constant evaluation makes the expression non-constant, so it
        // ends the compilation rather than raising an exception.
        if (a.len == Big::capacity) throw "decimal literal too large for the exact parse";
        a.limb[a.len++] = uint32_t(carry);
    }
}

consteval int bit_length(const Big& a)
{
    if (a.len == 0) return 0;
    uint32_t top = a.limb[a.len - 1];
    int n = 0;
    while (top != 0) {
        ++n;
        top >>= 1;
    }
    return (a.len - 1) * 32 + n;
}

consteval bool bit(const Big& a, int i) { return i >= 0 && i / 32 < a.len && ((a.limb[i / 32] >> (i % 32)) & 1) != 0; }

consteval bool any_bit_below(const Big& a, int i)
{
    for (int k = 0; k < i; ++k) {
        if (bit(a, k)) return true;
    }
    return false;
}

consteval Big shifted_left(const Big& a, int bits)
{
    Big r;
    if (a.len == 0) return r;
    const int limbs = bits / 32;
    const int sh = bits % 32;
    if (a.len + limbs + 1 > Big::capacity) throw "decimal literal too large for the exact parse";
    for (int i = 0; i < a.len; ++i) {
        // Widened to 64 bits so that the bits leaving the limb land in the next one; a shift of 0
        // then needs no case of its own.
        const uint64_t v = uint64_t(a.limb[i]) << sh;
        r.limb[i + limbs] |= uint32_t(v);
        r.limb[i + limbs + 1] |= uint32_t(v >> 32);
    }
    r.len = a.len + limbs + 1;
    while (r.len > 0 && r.limb[r.len - 1] == 0) --r.len;
    return r;
}

consteval int compare(const Big& a, const Big& b)
{
    if (a.len != b.len) return a.len < b.len ? -1 : 1;
    for (int i = a.len - 1; i >= 0; --i) {
        if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i] ? -1 : 1;
    }
    return 0;
}

// a -= b, for a >= b
consteval void subtract(Big& a, const Big& b)
{
    int64_t borrow = 0;
    for (int i = 0; i < a.len; ++i) {
        // The lowest possible d is -2^32, so adding 2^32 once always brings it back into limb
        // range.
        int64_t d = int64_t(a.limb[i]) - (i < b.len ? int64_t(b.limb[i]) : 0) - borrow;
        borrow = d < 0 ? 1 : 0;
        if (d < 0) d += int64_t(1) << 32;
        a.limb[i] = uint32_t(d);
    }
    while (a.len > 0 && a.limb[a.len - 1] == 0) --a.len;
}

// n * 2^scale (n of at least 65 bits, plus a nonzero remainder below it when sticky) rounded
// to 64 significant bits, to nearest, ties to even.
consteval SoftExtended round_big(const Big& n, int scale, bool sticky)
{
    const int length = bit_length(n);
    uint64_t sig = 0;
    for (int i = 0; i < 64; ++i) {
        sig = (sig << 1) | (bit(n, length - 1 - i) ? 1 : 0);
    }
    // The first bit below the 64 kept: for a length of 66 the significand takes bits 65 to 2, the
    // guard is bit 1 and bit 0 counts towards rest.
    const int guard = length - 65;
    int exponent = 16383 + length - 1 + scale;
    const bool rest = sticky || any_bit_below(n, guard);
    if (bit(n, guard) && (rest || (sig & 1) != 0)) {
        ++sig;
        if (sig == 0) {
            sig = uint64_t(1) << 63;
            ++exponent;
        }
    }
    // Tested after rounding, so that a carry into exponent 7FFF is caught too.
    if (exponent < 1 || exponent > 0x7FFE) throw "decimal literal outside the normal range";
    return SoftExtended(sig, uint16_t(exponent), 0);
}

consteval SoftExtended parse(const char* text)
{
    Big digits;
    int digit_count = 0;
    int point_shift = 0;
    bool seen_point = false;
    const char* p = text;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X' || p[1] == 'b' || p[1] == 'B')) {
        throw "only decimal literals are parsed";
    }
    for (; (*p >= '0' && *p <= '9') || *p == '.' || *p == '\''; ++p) {
        if (*p == '\'') continue;
        if (*p == '.') {
            seen_point = true;
            continue;
        }
        // Zeros before the first nonzero digit are not counted: 0.001 has one digit, 0.50 has two.
        if (digits.len != 0 || *p != '0') ++digit_count;
        if (digit_count > 120) throw "decimal literal with too many digits";
        mul_add(digits, 10, uint32_t(*p - '0'));
        // 12.5 is gathered as 125 with a shift of -1.
        if (seen_point) --point_shift;
    }
    int exponent = 0;
    if (*p == 'e' || *p == 'E') {
        ++p;
        bool negative = false;
        if (*p == '+' || *p == '-') negative = *p++ == '-';
        if (*p < '0' || *p > '9') throw "malformed exponent";
        for (; *p >= '0' && *p <= '9'; ++p) {
            exponent = exponent * 10 + (*p - '0');
            // Tested at each digit, before exponent can overflow an int.
            if (exponent > 100000) throw "decimal exponent too large";
        }
        if (negative) exponent = -exponent;
    }
    if (*p != '\0') throw "malformed decimal literal";
    exponent += point_shift;
    // Zero leaves before the exponent range test, so 0e5000 is accepted as +0.
    if (digits.len == 0) return SoftExtended(0, 0, 0);
    if (exponent > 1000 || exponent < -1000) throw "decimal exponent too large for the exact parse";

    if (exponent >= 0) {
        for (int i = 0; i < exponent; ++i) mul_add(digits, 10, 0);
        const int length = bit_length(digits);
        // round_big needs a guard bit below the 64 it keeps, so shorter integers are widened to 65
        // bits and the scale takes the shift back.
        const Big n = length < 65 ? shifted_left(digits, 65 - length) : digits;
        return round_big(n, length < 65 ? length - 65 : 0, false);
    }
    Big divisor;
    divisor.limb[0] = 1;
    divisor.len = 1;
    for (int i = 0; i < -exponent; ++i) mul_add(divisor, 10, 0);
    // Scale the dividend so that the quotient has 66 or 67 bits.
    int k = 66 + bit_length(divisor) - bit_length(digits);
    // Digits that are already much longer than the divisor need no scaling; the quotient is then
    // longer than 67 bits, which round_big accepts.
    if (k < 0) k = 0;
    Big remainder = shifted_left(digits, k);
    Big quotient;
    // Binary long division from the highest possible quotient bit down. For 0.5, 5 * 2^67 / 10
    // gives 2^66 with nothing left; with scale -67 the biased exponent becomes 16382.
    for (int i = bit_length(remainder) - bit_length(divisor) + 1; i >= 0; --i) {
        const Big part = shifted_left(divisor, i);
        if (compare(remainder, part) >= 0) {
            subtract(remainder, part);
            if (quotient.len <= i / 32) quotient.len = i / 32 + 1;
            quotient.limb[i / 32] |= uint32_t(1) << (i % 32);
        }
    }
    // A nonzero remainder goes in as sticky, so that a quotient cut off exactly at the halfway
    // point is not taken for a tie.
    return round_big(quotient, -k, remainder.len != 0);
}

}  // namespace soft_extended_literal

template <char... text>
consteval SoftExtended operator""_ext()
{
    // The terminator is what parse stops at. A minus sign is not part of the literal; the unary
    // operator applies it to the result.
    constexpr char chars[] = {text..., '\0'};
    return soft_extended_literal::parse(chars);
}
