#include "plot/real6.h"

#include <cstring>

#include "platform/runtime.h"

namespace {

constexpr int real6_bias = 129;
constexpr int extended_bias = 16383;
constexpr int fraction_bits = 39;

struct ExtendedBits {
    uint64_t significand;  // with its explicit leading bit
    uint16_t sign_exponent;
};

ExtendedBits bits_of(Extended v)
{
    ExtendedBits b{};
    std::memcpy(&b.significand, &v, 8);
    std::memcpy(&b.sign_exponent, reinterpret_cast<const char*>(&v) + 8, 2);
    return b;
}

Extended extended_of(ExtendedBits b)
{
    Extended v = 0;
    std::memcpy(&v, &b.significand, 8);
    std::memcpy(reinterpret_cast<char*>(&v) + 8, &b.sign_exponent, 2);
    return v;
}

}  // namespace

Extended real6_widen(Real6 r)
{
    const int exponent = r.bytes[0];
    const bool negative = (r.bytes[5] & 0x80) != 0;
    if (exponent == 0) {
        return negative ? -0.0L : 0.0L;
    }
    uint64_t fraction = uint64_t(r.bytes[5] & 0x7F);
    for (int i = 4; i >= 1; --i) {
        fraction = (fraction << 8) | r.bytes[i];
    }
    ExtendedBits b;
    b.significand = (uint64_t(1) << 63) | (fraction << (63 - fraction_bits));
    b.sign_exponent = uint16_t((negative ? 0x8000 : 0) | (exponent - real6_bias + extended_bias));
    return extended_of(b);
}

void real6_round(Extended value, Real6& out)
{
    const void* caller = RUNTIME_CALLER_ADDRESS;
    const ExtendedBits b = bits_of(value);
    const bool negative = (b.sign_exponent & 0x8000) != 0;
    int exponent = (b.sign_exponent & 0x7FFF) - extended_bias + real6_bias;
    Real6 r{};
    if ((b.sign_exponent & 0x7FFF) == 0x7FFF) {
        runtime_error(207, caller);  // infinity or NaN: not a Real6
    }
    if ((b.sign_exponent & 0x7FFF) != 0 && (b.significand >> 63) != 0) {
        // Keep 40 significant bits; the 24 dropped bits decide, a tie rounding up in magnitude.
        constexpr int dropped = 63 - fraction_bits;
        uint64_t kept = b.significand >> dropped;
        if ((b.significand >> (dropped - 1)) & 1) {
            ++kept;
            if (kept >> (fraction_bits + 1)) {
                kept >>= 1;
                ++exponent;
            }
        }
        if (exponent > 255) {
            runtime_error(205, caller);
        }
        if (exponent >= 1) {
            const uint64_t fraction = kept & ((uint64_t(1) << fraction_bits) - 1);
            r.bytes[0] = uint8_t(exponent);
            for (int i = 1; i <= 5; ++i) {
                r.bytes[i] = uint8_t(fraction >> (8 * (i - 1)));
            }
        }
    }
    if (negative && r.bytes[0] != 0) {
        r.bytes[5] |= 0x80;
    }
    out = r;
}
