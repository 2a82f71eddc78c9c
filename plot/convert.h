// Device coordinates from reals.
#pragma once

#include <cstdint>

#include "plot/types.h"

// A value outside the 32-bit range: run-time error 207, located at the caller.
[[noreturn]] void trunc_out_of_range();

// Truncation toward zero to a signed 32-bit integer. A value outside that range (or not
// a number) is an invalid operation, as the hardware conversion makes it: run-time error 207.
// Inline, with the truncating store (FISTTP, SSE3): the plain conversion switches the x87
// rounding mode there and back for every value, which stalls the pipeline, and every
// mapped point needs two to four conversions.
#ifdef INTERSECT_HARDWARE_EXTENDED
inline int32_t trunc_to_int32(Extended v)
{
    // The comparisons are false for NaN, which therefore fails as well.
    if (!(v > -2147483649.0_ext && v < 2147483648.0_ext)) {
        trunc_out_of_range();
    }
    int32_t result;
    asm("fisttpl %0" : "=m"(result) : "t"(v) : "st");
    return result;
}

// The same for a value known to lie in the 32-bit range (a point of a window whose corners
// map into it): no test.
inline int32_t trunc_in_range_to_int32(Extended v)
{
    int32_t result;
    asm("fisttpl %0" : "=m"(result) : "t"(v) : "st");
    return result;
}
#else
// The software real truncates and stops by itself; always expanded in the caller, so that
// the stop's code location is the caller's.
[[gnu::always_inline]] inline int32_t trunc_to_int32(Extended v) { return soft_trunc_to_int32(v); }
#endif

// The low 16 bits of a 32-bit value, as a device coordinate stores them.
inline int16_t low16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v))); }

// 32-bit sum and difference that wrap around like the hardware's.
inline int32_t add32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t sub32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
