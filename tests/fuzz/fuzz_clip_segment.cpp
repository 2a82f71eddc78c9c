// clip_segment on hostile segments and windows: it always ends; a visible result lies in
// the rectangle and on the given segment within rounding; a rejected segment misses the
// rectangle (it meets no point deeper inside than rounding), checked in exact arithmetic.
//
// Input: a mode byte, then eight values (p1, p2, the rectangle's min and max corner).
// Mode even: each value is 10 bytes, significand (8), exponent offset (signed), sign, so
// the values lie between 2^-192 and 2^128 and all checks apply. Mode odd: each value is an
// arbitrary finite 80-bit encoding, the rectangle as given (possibly inverted); only the
// end of the loop and, without overflow, a result inside the rectangle are checked. The
// floating-point traps are on while the segment is cut.
#include <mpfr.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fenv.h>  // feenableexcept

#include "plot/clip.h"

namespace {

Extended scaled_value(const uint8_t* b)
{
    uint64_t significand;
    std::memcpy(&significand, b, 8);
    const int exponent = int(int8_t(b[8]));
    const Extended v = std::ldexp(Extended(significand), exponent - 63);
    return (b[9] & 1) ? -v : v;
}

// An arbitrary finite encoding, made valid: integer bit set exactly when the exponent is not 0.
bool any_value(const uint8_t* b, Extended& v)
{
    uint64_t significand;
    std::memcpy(&significand, b, 8);
    const uint16_t sign_exp = uint16_t(b[8] | b[9] << 8);
    if ((sign_exp & 0x7FFF) == 0x7FFF) return false;
    const uint64_t integer_bit = uint64_t(1) << 63;
    significand = (sign_exp & 0x7FFF) == 0 ? significand & ~integer_bit : significand | integer_bit;
    unsigned char bytes[sizeof(Extended)] = {};
    std::memcpy(bytes, &significand, 8);
    bytes[8] = uint8_t(sign_exp);
    bytes[9] = uint8_t(sign_exp >> 8);
    std::memcpy(&v, bytes, sizeof v);
    return true;
}

bool inside(Vec2 p, WorldRect r) { return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y; }

[[noreturn]] void fail(const char* why, const Vec2 (&v)[4], Vec2 q1, Vec2 q2)
{
    std::fprintf(stderr,
                 "clip_segment: %s\n  p1 (%La, %La) p2 (%La, %La)\n  rect (%La, %La)-(%La, %La)\n"
                 "  result (%La, %La) (%La, %La)\n",
                 why, v[0].x, v[0].y, v[1].x, v[1].y, v[2].x, v[2].y, v[3].x, v[3].y, q1.x, q1.y, q2.x, q2.y);
    std::abort();
}

// Exact arithmetic on the inputs: 2048 bits hold every difference and product of values
// between 2^-192 and 2^128 exactly.
// clang-format off
struct Exact {
    mpfr_t v;
    Exact() { mpfr_init2(v, 2048); mpfr_set_zero(v, 1); }
    explicit Exact(Extended x) { mpfr_init2(v, 2048); mpfr_set_ld(v, x, MPFR_RNDN); }
    Exact(const Exact& o) { mpfr_init2(v, 2048); mpfr_set(v, o.v, MPFR_RNDN); }
    Exact& operator=(const Exact& o) { mpfr_set(v, o.v, MPFR_RNDN); return *this; }
    ~Exact() { mpfr_clear(v); }
};
Exact operator+(const Exact& a, const Exact& b) { Exact r; mpfr_add(r.v, a.v, b.v, MPFR_RNDN); return r; }
Exact operator-(const Exact& a, const Exact& b) { Exact r; mpfr_sub(r.v, a.v, b.v, MPFR_RNDN); return r; }
Exact operator*(const Exact& a, const Exact& b) { Exact r; mpfr_mul(r.v, a.v, b.v, MPFR_RNDN); return r; }
Exact operator/(const Exact& a, const Exact& b) { Exact r; mpfr_div(r.v, a.v, b.v, MPFR_RNDN); return r; }
// clang-format on
bool operator<(const Exact& a, const Exact& b) { return mpfr_less_p(a.v, b.v); }
bool operator>(const Exact& a, const Exact& b) { return mpfr_greater_p(a.v, b.v); }
bool is_zero(const Exact& a) { return mpfr_zero_p(a.v); }

// q lies within tol of the segment a-b: its distance from the line and its overhang past
// either end are at most tol (compared squared, to stay exact).
bool near_segment(Vec2 q, Vec2 a, Vec2 b, const Exact& tol)
{
    const Exact dx = Exact(b.x) - Exact(a.x), dy = Exact(b.y) - Exact(a.y);
    const Exact qx = Exact(q.x) - Exact(a.x), qy = Exact(q.y) - Exact(a.y);
    const Exact len2 = dx * dx + dy * dy;
    const Exact tol2 = tol * tol;
    if (is_zero(len2)) return !(qx * qx + qy * qy > tol2);
    const Exact cross = dx * qy - dy * qx;
    if (cross * cross > tol2 * len2) return false;
    const Exact along = dx * qx + dy * qy;  // |q - a| cos, times |b - a|
    const Exact zero;
    if (along < zero && along * along > tol2 * len2) return false;
    const Exact beyond = along - len2;  // past b, times |b - a|
    if (beyond > zero && beyond * beyond > tol2 * len2) return false;
    return true;
}

// The segment a-b meets the rectangle shrunk by tol on every side (Liang-Barsky).
bool meets_shrunk(Vec2 a, Vec2 b, WorldRect r, const Exact& tol)
{
    const Exact lo[2] = {Exact(r.min.x) + tol, Exact(r.min.y) + tol};
    const Exact hi[2] = {Exact(r.max.x) - tol, Exact(r.max.y) - tol};
    if (hi[0] < lo[0] || hi[1] < lo[1]) return false;
    const Exact start[2] = {Exact(a.x), Exact(a.y)};
    const Exact d[2] = {Exact(b.x) - Exact(a.x), Exact(b.y) - Exact(a.y)};
    Exact t0, t1(1.0L);
    for (int axis = 0; axis < 2; ++axis) {
        if (is_zero(d[axis])) {
            if (start[axis] < lo[axis] || start[axis] > hi[axis]) return false;
            continue;
        }
        Exact ta = (lo[axis] - start[axis]) / d[axis], tb = (hi[axis] - start[axis]) / d[axis];
        if (tb < ta) std::swap(ta.v, tb.v);
        if (ta > t0) t0 = ta;
        if (tb < t1) t1 = tb;
    }
    return !(t1 < t0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 81) return -1;
    const bool scaled = (data[0] & 1) == 0;
    Vec2 v[4];
    for (int i = 0; i < 4; ++i) {
        const uint8_t* b = data + 1 + 20 * i;
        if (scaled) {
            v[i] = {scaled_value(b), scaled_value(b + 10)};
        } else if (!any_value(b, v[i].x) || !any_value(b + 10, v[i].y)) {
            return -1;
        }
    }
    WorldRect rect = {v[2], v[3]};
    if (scaled) {
        if (rect.min.x > rect.max.x) std::swap(rect.min.x, rect.max.x);
        if (rect.min.y > rect.max.y) std::swap(rect.min.y, rect.max.y);
        v[2] = rect.min;
        v[3] = rect.max;
    }

    Vec2 q1 = v[0], q2 = v[1];
    bool visible = false;
    std::feclearexcept(FE_ALL_EXCEPT);
    // The traps on, as in the program: a division the cut makes outside the branch that
    // guards it (a compiler that moves it there) ends the run with SIGFPE, a finding. No
    // finite segment makes the cut divide by zero; scaled values cannot overflow either.
    feenableexcept(scaled ? FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID : FE_DIVBYZERO);
    clip_segment(q1, q2, rect, visible);  // a loop that does not end is the fuzzer's timeout
    fedisableexcept(FE_ALL_EXCEPT);
    const bool exact_run = !std::fetestexcept(FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO);
    if (!exact_run) return 0;
    if (visible && !(inside(q1, rect) && inside(q2, rect))) fail("a visible result lies outside", v, q1, q2);
    if (!scaled) return 0;

    // Rounding: 128 units in the last place of the largest magnitude involved.
    Extended largest = 0;
    for (const Vec2& p : v) largest = std::fmax(largest, std::fmax(std::fabs(p.x), std::fabs(p.y)));
    const Exact tol(std::ldexp(largest, -56));
    if (visible) {
        if (!near_segment(q1, v[0], v[1], tol)) fail("the first result is off the segment", v, q1, q2);
        if (!near_segment(q2, v[0], v[1], tol)) fail("the second result is off the segment", v, q1, q2);
    } else if (meets_shrunk(v[0], v[1], rect, tol)) {
        fail("a rejected segment crosses the rectangle", v, q1, q2);
    }
    return 0;
}
