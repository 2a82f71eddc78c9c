// Number to text: a fixed-point conversion with a field width, a number of decimals and
// a maximum length, as the report uses it.
#pragma once

#include <cstdint>

#include "platform/base/text.h"
#include "plot/types.h"

// The text of value with the given decimals (0 to 18; more act as 18, fewer as 0), cut to
// max_len characters and then padded with leading spaces to width (at most max_len).
// Magnitudes of 10^36 and more are written in exponent form. Raises no floating-point fault.
void real_to_text(Extended value, int16_t width, int16_t decimals, int16_t max_len, Text255& out);
