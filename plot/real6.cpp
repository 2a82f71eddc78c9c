#include "plot/real6.h"

#include "platform/system/runtime.h"

namespace {

constexpr int real6_bias = 129;
constexpr int extended_bias = 16383;
constexpr int fraction_bits = 39;

}  // namespace

Extended real6_widen(Real6 r)
{
    const int exponent = r.bytes[0];
    const bool negative = (r.bytes[5] & 0x80) != 0;
    if (exponent == 0) {
        return extended_from_bits({negative, 0, 0});
    }
    uint64_t fraction = uint64_t(r.bytes[5] & 0x7F);
    for (int i = 4; i >= 1; --i) {
        fraction = (fraction << 8) | r.bytes[i];
    }
    return extended_from_bits({negative, uint16_t(exponent - real6_bias + extended_bias),
                               (uint64_t(1) << 63) | (fraction << (63 - fraction_bits))});
}

// The code location of a stop is worked out only then: in WebAssembly it takes a walk of the stack.
void real6_round(Extended value, Real6& out)
{
    const ExtendedBits b = extended_bits(value);
    const bool negative = b.negative;
    int exponent = b.exponent - extended_bias + real6_bias;
    Real6 r{};
    if (b.exponent == 0x7FFF) {
        runtime_error(207, RUNTIME_CALLER_ADDRESS);  // infinity or NaN: not a Real6
    }
    if (b.exponent != 0 && (b.significand >> 63) != 0) {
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
            runtime_error(205, RUNTIME_CALLER_ADDRESS);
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
