#pragma once

#include "plot/types.h"

// The threshold of the length bias and of the collinearity test: the 80-bit real nearest
// to 0.0001 (exponent 3FF1, significand D1B71758E219652C).
constexpr Extended vec_eps = 0.0001_ext;

// True exactly when |a| < eps.
bool nearly_zero(Extended a, Extended eps);
