// The region codes of the cut: a point's sides of the clipping window, and the code of an
// end the cut has just moved onto an edge.
#pragma once

#include <cstdint>
#include <cstring>

#include "plot/clip.h"
#include "plot/types.h"

// The clipping window as the cut codes against it, taken once for each window. On the x87
// the four comparisons of a point are made without branches, all four of them: on numbers
// none raises anything (the denormal operand is masked); where an operand is not a number,
// or is an unnormal, clip_outcode's comparison of it faults (invalid operation), and so does
// the first of these that reads it. Either way the code and the faults are those of
// clip_outcode. The
// window's corners have order keys: an 80-bit real that is a number in its one proper
// encoding orders as the signed integer +-(exponent * 2^64 + significand), -0 and +0 alike,
// which gives the codes of an end put on an edge without a comparison of reals.
struct RegionCoder {
    const WorldRect* rect;
    // The window's edge coordinates by edge: left, right, below, above (the bit positions
    // of the codes).
    const Extended* edges[4];
#ifdef INTERSECT_HARDWARE_EXTENDED
    bool keyed;  // the rectangle's corners have keys
    __int128 xmin, ymin, xmax, ymax;
    // The code of an end put on an edge, in that edge's coordinate, by edge: nothing but in
    // a rectangle whose min lies beyond its max.
    uint8_t on_edge[4];
#endif
};

#ifdef INTERSECT_HARDWARE_EXTENDED
// The parts of v's encoding; false when v is not a number in its one proper encoding (a
// not-a-number, a pseudo-denormal, an unnormal). Without branches: the sign and the
// encodings decide nothing to predict.
struct EncodedReal {
    uint64_t significand;
    uint32_t exponent;
    bool negative;
};

inline bool encoded_real(const Extended& v, EncodedReal& e)
{
    uint16_t sign_exponent;
    std::memcpy(&e.significand, &v, 8);
    std::memcpy(&sign_exponent, reinterpret_cast<const char*>(&v) + 8, 2);
    e.exponent = sign_exponent & 0x7FFFu;
    e.negative = (sign_exponent >> 15) != 0;
    const bool integer_bit = (e.significand >> 63) != 0;
    return (integer_bit == (e.exponent != 0)) & ((e.exponent != 0x7FFFu) | (e.significand == uint64_t(1) << 63));
}

// The order key of v; false when v has none.
inline bool order_key(const Extended& v, __int128& key)
{
    EncodedReal e;
    const bool proper = encoded_real(v, e);
    const __int128 magnitude = (__int128(e.exponent) << 64) | __int128(e.significand);
    const __int128 negative = -__int128(e.negative);  // all ones or zero
    key = (magnitude ^ negative) - negative;
    return proper;
}
#endif

// The region code of (x, y), as clip_outcode gives it; keyed tells whether x and y are
// numbers (and the window's corners have keys).
[[gnu::always_inline]] inline uint8_t region_code(const RegionCoder& c, const Extended& x, const Extended& y,
                                                  bool& keyed)
{
#ifdef INTERSECT_HARDWARE_EXTENDED
    if (c.keyed) {
        const WorldRect& r = *c.rect;
        const bool above = y > r.max.y;
        const bool below = !above & (y < r.min.y);
        const bool right = x > r.max.x;
        const bool left = !right & (x < r.min.x);
        // Both numbers: one quiet comparison of the two, unordered where either is not a
        // number or an unnormal (which the comparisons above have already faulted on).
        keyed = !__builtin_isunordered(x, y);
        return uint8_t((above ? clip_above : 0) | (below ? clip_below : 0) | (right ? clip_right : 0) |
                       (left ? clip_left : 0));
    }
#endif
    keyed = false;
    uint8_t code;
    clip_outcode(x, y, code, *c.rect);
    return code;
}

// The code of the end p that the cut has just put on the window's edge `side` (0 left,
// 1 right, 2 below, 3 above), its other coordinate `crossing` computed on the way; keyed
// (whether every code so far came from the keys) goes on only while it holds. With keys
// the code is taken without reading the new real back from memory: the edge's own
// coordinate has its code from the keys, and the computed one is compared as
// clip_outcode compares it (a not-a-number faults there, or, with the traps off, sets no
// bit and leaves the end unkeyed). Both comparisons are made: the second can fault only
// where the first already has (on a not-a-number).
[[gnu::always_inline]] inline uint8_t recode_moved_end(const RegionCoder& c, const Vec2& p, unsigned side,
                                                       const Extended& crossing, bool& keyed)
{
#ifdef INTERSECT_HARDWARE_EXTENDED
    if (keyed) {
        const unsigned across = (side >> 1) ^ 1u;  // the axis of the computed coordinate
        const bool over = crossing > *c.edges[2 * across + 1];
        const bool under = !over & (crossing < *c.edges[2 * across]);
        keyed = crossing == crossing;
        return uint8_t(c.on_edge[side] | (unsigned(over) << (2 * across + 1)) | (unsigned(under) << (2 * across)));
    }
#else
    (void)side;
    (void)crossing;
#endif
    bool moved_keyed;
    const uint8_t code = region_code(c, p.x, p.y, moved_keyed);
    keyed = keyed & moved_keyed;
    return code;
}

// The coder of rect, which must outlive it.
inline void region_coder(const WorldRect& rect, RegionCoder& c)
{
    c.rect = &rect;
    c.edges[0] = &rect.min.x;
    c.edges[1] = &rect.max.x;
    c.edges[2] = &rect.min.y;
    c.edges[3] = &rect.max.y;
#ifdef INTERSECT_HARDWARE_EXTENDED
    c.keyed = order_key(rect.min.x, c.xmin) & order_key(rect.min.y, c.ymin) & order_key(rect.max.x, c.xmax) &
              order_key(rect.max.y, c.ymax);
    c.on_edge[0] = c.xmin > c.xmax ? clip_right : 0;
    c.on_edge[1] = c.xmax < c.xmin ? clip_left : 0;
    c.on_edge[2] = c.ymin > c.ymax ? clip_above : 0;
    c.on_edge[3] = c.ymax < c.ymin ? clip_below : 0;
#endif
}
