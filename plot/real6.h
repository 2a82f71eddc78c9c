// The 6-byte real: 8-bit exponent with bias 129 (0 stands for zero), 39-bit fraction with
// an implied leading 1, sign bit. Byte 0 is the exponent, bytes 1 to 5 the fraction from
// its lowest byte up, the sign in the top bit of byte 5.
#pragma once

#include <cstdint>

#include "plot/types.h"

struct Real6 {
    uint8_t bytes[6];
};

// Exact: every Real6 value is an 80-bit extended real.
Extended real6_widen(Real6 r);
// Rounded to the nearest Real6, a tie away from zero; magnitudes below the smallest
// Real6 give zero, magnitudes beyond the largest stop the program with overflow (205).
void real6_round(Extended value, Real6& out);
