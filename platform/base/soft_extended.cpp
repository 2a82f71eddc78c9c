// The rare cases of the software extended real: zeros, subnormals, infinities, NaNs,
// unsupported encodings, overflow and underflow, square root and the slow truncation.
#include "platform/base/soft_extended.h"

#include "platform/base/caller_address.h"

namespace soft_extended_detail {

namespace {

[[noreturn]] void fault(int number, const void* where) { soft_extended_fault(number, where); }

// The stop of the out-of-line case it is written in, at the code location of that case's
// caller. A macro, so that the return address is that case's own and is worked out only
// when the stop happens (in WebAssembly it takes a walk of the stack, some microseconds).
#define SOFT_EXTENDED_STOP(number) fault(number, RUNTIME_CALLER_ADDRESS)

enum class Kind { zero, finite, infinity, quiet_nan, signalling_nan, unsupported };

struct Unpacked {
    Kind kind;
    bool negative;
    int exponent;  // biased; 1 for subnormals and pseudo-denormals, whose scale it is
    uint64_t significand;
};

Unpacked unpack(SoftExtended a)
{
    const int e = a.sign_exponent & 0x7FFF;
    const uint64_t m = a.significand;
    const bool negative = (a.sign_exponent & 0x8000) != 0;
    const bool integer_bit = (m >> 63) != 0;
    Kind kind = Kind::finite;
    if (e == 0) {
        kind = m == 0 ? Kind::zero : Kind::finite;
    } else if (!integer_bit) {
        kind = Kind::unsupported;  // unnormals, pseudo-zeros, pseudo-infinities, pseudo-NaNs
    } else if (e == 0x7FFF) {
        kind = (m << 1) == 0 ? Kind::infinity : (m >> 62) & 1 ? Kind::quiet_nan : Kind::signalling_nan;
    }
    return {kind, negative, e == 0 ? 1 : e, m};
}

bool is_nan(const Unpacked& u) { return u.kind == Kind::quiet_nan || u.kind == Kind::signalling_nan; }

// Signalling NaNs and unsupported encodings make every arithmetic operation invalid.
bool is_invalid_operand(const Unpacked& u) { return u.kind == Kind::signalling_nan || u.kind == Kind::unsupported; }

// Of two quiet NaNs the one with the larger significand; of equal ones the positive.
SoftExtended nan_result(SoftExtended a, const Unpacked& ua, SoftExtended b, const Unpacked& ub)
{
    if (ua.kind != Kind::quiet_nan) return b;
    if (ub.kind != Kind::quiet_nan) return a;
    if (a.significand != b.significand) return a.significand > b.significand ? a : b;
    return ua.negative ? b : a;
}

// What the operands of an arithmetic operation come to: numbers (zeros, finite values,
// infinities), a quiet NaN result (in `nan`), or an invalid operation.
enum class Operands { numbers, nan, invalid };

Operands unpack_operands(SoftExtended a, SoftExtended b, Unpacked& ua, Unpacked& ub, SoftExtended& nan)
{
    ua = unpack(a);
    ub = unpack(b);
    if (is_invalid_operand(ua) || is_invalid_operand(ub)) return Operands::invalid;
    if (!is_nan(ua) && !is_nan(ub)) return Operands::numbers;
    nan = nan_result(a, ua, b, ub);
    return Operands::nan;
}

SoftExtended signed_zero(bool negative) { return SoftExtended(0, negative ? 0x8000 : 0, 0); }
SoftExtended infinity(bool negative)
{
    return SoftExtended(uint64_t(1) << 63, uint16_t((negative ? 0x8000 : 0) | 0x7FFF), 0);
}

// Shifts a nonzero significand up to bit 63, lowering its exponent to match.
void normalise(Unpacked& u)
{
    const int lz = __builtin_clzll(u.significand);
    u.significand <<= lz;
    u.exponent -= lz;
}

}  // namespace

[[gnu::noinline]] SoftExtended round_slow(bool negative, int exponent, Wide s, bool sticky, bool* overflow)
{
    const uint64_t hi = uint64_t(s >> 64);
    const int lz = hi != 0 ? __builtin_clzll(hi) : 64 + __builtin_clzll(uint64_t(s));
    s <<= lz;
    exponent -= lz;
    const uint16_t sign = negative ? 0x8000 : 0;
    if (exponent >= 1) {
        uint64_t sig = uint64_t(s >> 64);
        const uint64_t rest = uint64_t(s);
        if ((rest >> 63) != 0 && ((rest << 1) != 0 || sticky || (sig & 1) != 0)) {
            if (++sig == 0) {
                sig = uint64_t(1) << 63;
                ++exponent;
            }
        }
        if (exponent >= max_exponent) {
            if (overflow == nullptr) SOFT_EXTENDED_STOP(205);
            *overflow = true;
            return infinity(negative);
        }
        return SoftExtended(sig, uint16_t(sign | exponent), 0);
    }
    // Below the normal range: denormalised to exponent 1, then rounded once.
    const int dropped = 64 + (1 - exponent);
    uint64_t sig;
    bool guard;
    bool rest;
    if (dropped >= 129) {
        sig = 0;
        guard = false;
        rest = true;
    } else if (dropped == 128) {
        sig = 0;
        guard = (s >> 127) != 0;
        rest = (s << 1) != 0;
    } else {
        sig = uint64_t(s >> dropped);
        guard = ((s >> (dropped - 1)) & 1) != 0;
        rest = (s & ((Wide(1) << (dropped - 1)) - 1)) != 0;
    }
    if (guard && (rest || sticky || (sig & 1) != 0)) ++sig;
    return SoftExtended(sig, uint16_t(sign | (sig >> 63)), 0);  // a carry into bit 63 is normal
}

[[gnu::noinline]] SoftExtended add_slow(SoftExtended a, SoftExtended b, bool subtract)
{
    Unpacked ua;
    Unpacked ub;
    SoftExtended nan;
    const Operands operands = unpack_operands(a, b, ua, ub, nan);
    if (operands == Operands::invalid) SOFT_EXTENDED_STOP(207);
    if (operands == Operands::nan) return nan;
    if (subtract) ub.negative = !ub.negative;
    if (ua.kind == Kind::infinity || ub.kind == Kind::infinity) {
        if (ua.kind == Kind::infinity && ub.kind == Kind::infinity && ua.negative != ub.negative)
            SOFT_EXTENDED_STOP(207);
        return infinity(ua.kind == Kind::infinity ? ua.negative : ub.negative);
    }
    if (ua.kind == Kind::zero && ub.kind == Kind::zero) return signed_zero(ua.negative && ub.negative);
    bool overflow = false;
    const SoftExtended sum =
        add_finite(ua.negative, ua.exponent, ua.significand, ub.negative, ub.exponent, ub.significand, &overflow);
    if (overflow) SOFT_EXTENDED_STOP(205);
    return sum;
}

[[gnu::noinline]] SoftExtended mul_slow(SoftExtended a, SoftExtended b)
{
    Unpacked ua;
    Unpacked ub;
    SoftExtended nan;
    const Operands operands = unpack_operands(a, b, ua, ub, nan);
    if (operands == Operands::invalid) SOFT_EXTENDED_STOP(207);
    if (operands == Operands::nan) return nan;
    const bool negative = ua.negative != ub.negative;
    if (ua.kind == Kind::infinity || ub.kind == Kind::infinity) {
        if (ua.kind == Kind::zero || ub.kind == Kind::zero) SOFT_EXTENDED_STOP(207);
        return infinity(negative);
    }
    if (ua.kind == Kind::zero || ub.kind == Kind::zero) return signed_zero(negative);
    bool overflow = false;
    const SoftExtended product = round_pack(negative, ua.exponent + ub.exponent - bias + 1,
                                            Wide(ua.significand) * ub.significand, false, &overflow);
    if (overflow) SOFT_EXTENDED_STOP(205);
    return product;
}

[[gnu::noinline]] SoftExtended div_slow(SoftExtended a, SoftExtended b)
{
    Unpacked ua;
    Unpacked ub;
    SoftExtended nan;
    const Operands operands = unpack_operands(a, b, ua, ub, nan);
    if (operands == Operands::invalid) SOFT_EXTENDED_STOP(207);
    if (operands == Operands::nan) return nan;
    const bool negative = ua.negative != ub.negative;
    if (ua.kind == Kind::infinity) {
        if (ub.kind == Kind::infinity) SOFT_EXTENDED_STOP(207);
        return infinity(negative);
    }
    if (ub.kind == Kind::infinity) return signed_zero(negative);
    if (ub.kind == Kind::zero) SOFT_EXTENDED_STOP(ua.kind == Kind::zero ? 207 : 200);
    if (ua.kind == Kind::zero) return signed_zero(negative);
    normalise(ua);
    normalise(ub);
    bool overflow = false;
    const SoftExtended quotient =
        div_normalised(negative, ua.exponent - ub.exponent + bias, ua.significand, ub.significand, &overflow);
    if (overflow) SOFT_EXTENDED_STOP(205);
    return quotient;
}

[[gnu::noinline]] int compare_slow(SoftExtended a, SoftExtended b, bool ordered)
{
    const Unpacked ua = unpack(a);
    const Unpacked ub = unpack(b);
    if (is_invalid_operand(ua) || is_invalid_operand(ub)) SOFT_EXTENDED_STOP(207);
    if (is_nan(ua) || is_nan(ub)) {
        if (ordered) SOFT_EXTENDED_STOP(207);
        return 2;
    }
    if (ua.kind == Kind::zero && ub.kind == Kind::zero) return 0;
    if (ua.negative != ub.negative) return ua.negative ? -1 : 1;
    // Zeros are (1, 0) and infinities (7FFF, 2^63): the pairs order the magnitudes.
    const Wide ka = (Wide(ua.exponent) << 64) | ua.significand;
    const Wide kb = (Wide(ub.exponent) << 64) | ub.significand;
    const int c = ka < kb ? -1 : ka > kb ? 1 : 0;
    return ua.negative ? -c : c;
}

[[gnu::noinline]] int32_t trunc_slow(SoftExtended a)
{
    const Unpacked u = unpack(a);
    if (u.kind == Kind::zero) return 0;
    if (u.kind != Kind::finite) SOFT_EXTENDED_STOP(207);
    const int shift = bias + 63 - u.exponent;
    if (shift <= 0) SOFT_EXTENDED_STOP(207);
    const uint64_t magnitude = shift >= 64 ? 0 : u.significand >> shift;
    if (magnitude > (u.negative ? uint64_t(1) << 31 : (uint64_t(1) << 31) - 1)) SOFT_EXTENDED_STOP(207);
    return int32_t(u.negative ? 0 - uint32_t(magnitude) : uint32_t(magnitude));
}

}  // namespace soft_extended_detail

[[gnu::noinline]] SoftExtended soft_sqrt(SoftExtended a)
{
    using namespace soft_extended_detail;
    Unpacked u = unpack(a);
    if (is_invalid_operand(u)) SOFT_EXTENDED_STOP(207);
    if (u.kind == Kind::quiet_nan || u.kind == Kind::zero) return a;
    if (u.negative) SOFT_EXTENDED_STOP(207);
    if (u.kind == Kind::infinity) return a;
    normalise(u);
    // a = (m / 2^63) * 2^e; with e made even, the root of R = m * 2^63 (or m * 2^64 for odd
    // e) lies in [2^63, 2^64).
    const int e = u.exponent - bias;
    const int odd = e & 1;
    const uint64_t m = u.significand;
    const uint64_t r_hi = odd ? m : m >> 1;
    const uint64_t r_lo = odd ? 0 : m << 63;
    // Newton's integer iteration, which must start at or above the root: the tangent of the
    // root at the bottom of the range, (1 + t) / 2 for the root of t in [1, 2), times the
    // root of 2 for odd e; y is 2^62 (1 + t) less the half that m >> 1 drops, so the start
    // adds 1 (even e) or 2 (odd e, with the floor of the product) to stay above.
    const uint64_t y = (m >> 1) + (uint64_t(1) << 62);
    constexpr uint64_t root2_up = 0xB504F333F9DE6485;  // the root of 2 times 2^63, rounded up
    const Wide scaled = ((Wide(y) * root2_up) >> 63) + 2;
    uint64_t root = !odd ? y + 1 : scaled >> 64 ? ~uint64_t(0) : uint64_t(scaled);
    for (;;) {
        uint64_t unused;
        // A quotient of 2^64 or more only meets the final root, and ends the iteration.
        const uint64_t q = r_hi >= root ? ~uint64_t(0) : divide_wide(r_hi, r_lo, root, unused);
        const uint64_t next = uint64_t((Wide(root) + q) >> 1);
        if (next >= root) break;
        root = next;
    }
    const Wide remainder = ((Wide(r_hi) << 64) | r_lo) - Wide(root) * root;
    // The root is never a tie: it is above root + 1/2 exactly when the remainder exceeds root.
    int exponent = (e - odd) / 2 + bias;
    if (remainder > root) {
        if (++root == 0) {
            root = uint64_t(1) << 63;
            ++exponent;
        }
    }
    return SoftExtended(root, uint16_t(exponent), 0);
}
