// Number to text. The conversion reads the 80-bit real through its bits and works in exact
// integer arithmetic only: it raises no floating-point fault for any value (signalling NaNs
// and infinities included), leaves the status flags alone and uses no heap.
//
// Behaviour at the edges:
// - The 10^36 limit for the exponent form is tested on the 18-digit image, so a value just
//   below 10^36 whose image rounds up to 1.00000000000000000E+0036 is written in that form.
// - Decimals below 0 act as 0 (above 18 as 18).
// - A max_len of 0 or less gives the empty text; max_len and width above the destination's
//   capacity of 255 act as 255. A width of 0 or less pads nothing.
// - Infinities and NaNs are beyond every magnitude, so like the exponent form they begin with
//   " " or "-" (from the sign bit): " INF", "-INF", " NAN", "-NAN"; then cut and padded as usual.
#include "app/real_to_text.h"

#include <cstring>

#include "platform/base/wide.h"

namespace {

constexpr int image_digits = 18;
constexpr int max_decimals = 18;
constexpr int exponent_form_from = 36;  // decimal exponent of the image that selects it

// An unsigned big integer in 64-bit limbs, least significant first. The largest operands of
// the conversion (the smallest subnormal times 10^4968, or the largest finite value over
// 10^4915) stay below 11 600 bits; the capacity leaves room for that plus a 64-bit product.
constexpr int big_limbs = 192;

struct BigNat {
    int len;  // limbs in use; the top one is nonzero, 0 for the value zero
    uint64_t limb[big_limbs];
};

void big_set(uint64_t v, BigNat& a)
{
    a.limb[0] = v;
    a.len = v != 0 ? 1 : 0;
}

void big_mul_small(uint64_t f, BigNat& a)
{
    uint64_t carry = 0;
    for (int i = 0; i < a.len; ++i) {
        const Wide p = Wide(a.limb[i]) * f + carry;
        a.limb[i] = uint64_t(p);
        carry = uint64_t(p >> 64);
    }
    if (carry != 0) a.limb[a.len++] = carry;
}

// a = a * 5^k
void big_mul_pow5(int k, BigNat& a)
{
    constexpr uint64_t pow5_27 = 7450580596923828125ULL;  // the largest power of 5 in 64 bits
    for (; k >= 27; k -= 27) big_mul_small(pow5_27, a);
    uint64_t rest = 1;
    for (; k > 0; --k) rest *= 5;
    big_mul_small(rest, a);
}

void big_shl(int bits, BigNat& a)
{
    if (a.len == 0 || bits == 0) return;
    const int limbs = bits / 64;
    const int sh = bits % 64;
    int n = a.len + limbs;
    a.limb[n] = 0;
    for (int i = a.len - 1; i >= 0; --i) {
        if (sh != 0) {
            a.limb[i + limbs + 1] |= a.limb[i] >> (64 - sh);
            a.limb[i + limbs] = a.limb[i] << sh;
        } else {
            a.limb[i + limbs] = a.limb[i];
        }
    }
    for (int i = 0; i < limbs; ++i) a.limb[i] = 0;
    a.len = a.limb[n] != 0 ? n + 1 : n;
}

int big_cmp(const BigNat& a, const BigNat& b)
{
    if (a.len != b.len) return a.len < b.len ? -1 : 1;
    for (int i = a.len - 1; i >= 0; --i) {
        if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i] ? -1 : 1;
    }
    return 0;
}

// a = a - b, for a >= b
void big_sub(const BigNat& b, BigNat& a)
{
    uint64_t borrow = 0;
    for (int i = 0; i < a.len; ++i) {
        const uint64_t bi = i < b.len ? b.limb[i] : 0;
        const uint64_t d = a.limb[i] - bi;
        const uint64_t nb = (a.limb[i] < bi) || (d < borrow) ? 1 : 0;
        a.limb[i] = d - borrow;
        borrow = nb;
    }
    while (a.len > 0 && a.limb[a.len - 1] == 0) --a.len;
}

int bit_length(uint64_t v) { return v == 0 ? 0 : 64 - __builtin_clzll(v); }

int big_bit_length(const BigNat& a) { return a.len == 0 ? 0 : (a.len - 1) * 64 + bit_length(a.limb[a.len - 1]); }

// The 128 bits of a from bit position sh upward.
Wide big_bits_from(const BigNat& a, int sh)
{
    Wide r = 0;
    const int first = sh / 64;
    const int bit = sh % 64;
    for (int i = first + 2; i >= first; --i) {
        const uint64_t v = i < a.len ? a.limb[i] : 0;
        if (i == first + 2) {
            if (bit != 0) r = Wide(v) << (128 - bit);
        } else if (bit == 0) {
            r |= Wide(v) << (64 * (i - first));
        } else {
            r |= (Wide(v) << (64 * (i - first))) >> bit;
        }
    }
    return r;
}

// q = floor(n / d) for a quotient below 2^64; n becomes the remainder. The quotient is
// estimated from the leading 64 bits of d, taken a little low and then raised step by step.
uint64_t big_div_small_quotient(const BigNat& d, BigNat& n)
{
    const int sh = big_bit_length(d) > 64 ? big_bit_length(d) - 64 : 0;
    const Wide n_hi = big_bits_from(n, sh);
    const uint64_t d_hi = uint64_t(big_bits_from(d, sh));
    const Wide est = n_hi / d_hi;
    uint64_t q = est > 3 ? uint64_t(est - 3) : 0;
    BigNat t;
    t = d;
    big_mul_small(q, t);
    if (q == 0) t.len = 0;
    big_sub(t, n);
    while (big_cmp(n, d) >= 0) {
        big_sub(d, n);
        ++q;
    }
    return q;
}

// The magnitude m * 2^e2 (m > 0) rounded to 18 significant digits, to nearest, ties to even:
// digits[0] is the leading digit, of weight 10^exp10.
void decimal_image(uint64_t m, int e2, uint8_t (&digits)[image_digits], int& exp10)
{
    constexpr uint64_t ten17 = 100000000000000000ULL;
    constexpr uint64_t ten18 = 1000000000000000000ULL;
    // The magnitude lies in [2^(b-1), 2^b); floor((b-1) log10 2), exact over the whole range
    // of the format, gives its decimal exponent or one less.
    const int b = bit_length(m) + e2;
    int d = int((int64_t(b - 1) * 646456993) >> 31);
    const int s = image_digits - 1 - d;

    // m * 2^e2 * 10^s as the fraction num / den
    BigNat num;
    BigNat den;
    big_set(m, num);
    big_set(1, den);
    if (s >= 0)
        big_mul_pow5(s, num);
    else
        big_mul_pow5(-s, den);
    const int t = e2 + s;
    if (t >= 0)
        big_shl(t, num);
    else
        big_shl(-t, den);

    uint64_t q = big_div_small_quotient(den, num);  // num is now the remainder
    bool up;
    if (q >= ten18) {
        // One digit too many: the last one joins the remainder.
        const uint64_t last = q % 10;
        q /= 10;
        ++d;
        up = last > 5 || (last == 5 && (num.len != 0 || (q & 1) != 0));
    } else {
        big_shl(1, num);
        const int c = big_cmp(num, den);
        up = c > 0 || (c == 0 && (q & 1) != 0);
    }
    if (up) ++q;
    if (q == ten18) {
        q = ten17;
        ++d;
    }
    for (int i = image_digits - 1; i >= 0; --i) {
        digits[i] = uint8_t(q % 10);
        q /= 10;
    }
    exp10 = d;
}

// The fixed-point digits of the image rounded to decimals (half away from zero).
int fixed_text(const uint8_t (&digits)[image_digits], int exp10, int decimals, char* out)
{
    const int top = exp10 > 0 ? exp10 : 0;
    const int count = top + decimals + 1;  // positions 10^top down to 10^-decimals
    uint8_t v[1 + exponent_form_from + max_decimals];
    v[0] = 0;  // room for a carry out of the top position
    for (int k = 0; k < count; ++k) {
        const int i = exp10 - (top - k);
        v[k + 1] = i >= 0 && i < image_digits ? digits[i] : 0;
    }
    const int first_dropped = exp10 + decimals + 1;
    if (first_dropped >= 0 && first_dropped < image_digits && digits[first_dropped] >= 5) {
        int k = count;
        while (v[k] == 9) v[k--] = 0;
        ++v[k];
    }
    int n = 0;
    const int int_digits = top + 1;
    int k = v[0] != 0 ? 0 : 1;  // the top position is nonzero unless the integer part is 0
    for (; k <= int_digits; ++k) out[n++] = char('0' + v[k]);
    if (decimals > 0) {
        out[n++] = '.';
        for (; k <= count; ++k) out[n++] = char('0' + v[k]);
    }
    return n;
}

int exponent_text(const uint8_t (&digits)[image_digits], int exp10, char* out)
{
    int n = 0;
    out[n++] = char('0' + digits[0]);
    out[n++] = '.';
    for (int i = 1; i < image_digits; ++i) out[n++] = char('0' + digits[i]);
    out[n++] = 'E';
    out[n++] = '+';
    for (int div = 1000; div > 0; div /= 10) out[n++] = char('0' + exp10 / div % 10);
    return n;
}

}  // namespace

void real_to_text(Extended value, int16_t width, int16_t decimals, int16_t max_len, Text255& out)
{
    const ExtendedBits bits = extended_bits(value);
    const uint64_t mant = bits.significand;
    const bool negative = bits.negative;
    const int biased = bits.exponent;

    const int dec = decimals < 0 ? 0 : decimals > max_decimals ? max_decimals : decimals;
    char text[64];
    int n = 0;

    if (biased == 0x7FFF) {
        text[n++] = negative ? '-' : ' ';
        const char* word = (mant << 1) == 0 ? "INF" : "NAN";
        for (int i = 0; i < 3; ++i) text[n++] = word[i];
    } else {
        uint8_t digits[image_digits] = {};
        int exp10 = 0;
        // Subnormals (biased exponent 0) have the scale of the smallest normal exponent.
        if (mant != 0) decimal_image(mant, (biased != 0 ? biased : 1) - 16383 - 63, digits, exp10);
        if (exp10 >= exponent_form_from) {
            text[n++] = negative ? '-' : ' ';
            n += exponent_text(digits, exp10, text + n);
        } else {
            if (negative) text[n++] = '-';
            n += fixed_text(digits, exp10, dec, text + n);
        }
    }

    const int limit = max_len < Text255::capacity ? max_len : Text255::capacity;
    if (limit <= 0) {
        out.len = 0;
        return;
    }
    if (n > limit) n = limit;
    const int field = width < limit ? width : limit;
    const int pad = field > n ? field - n : 0;
    std::memset(out.chars, ' ', size_t(pad));
    std::memcpy(out.chars + pad, text, size_t(n));
    out.len = uint8_t(pad + n);
}
