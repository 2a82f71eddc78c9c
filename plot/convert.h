// Device coordinates from reals.
#pragma once

#include <cstdint>

#include "plot/types.h"

// Truncation toward zero to a signed 32-bit integer. A value outside that range (or not
// a number) is an invalid operation, as the hardware conversion makes it: run-time error 207.
int32_t trunc_to_int32(Extended v);

// The low 16 bits of a 32-bit value, as a device coordinate stores them.
inline int16_t low16(int32_t v)
{
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v)));
}

// 32-bit sum and difference that wrap around like the hardware's.
inline int32_t add32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t sub32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
