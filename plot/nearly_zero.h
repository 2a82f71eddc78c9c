// The test of a real against a threshold, for the library's callers.
#pragma once

#include "plot/types.h"

// True exactly when |a| < eps.
bool nearly_zero(Extended a, Extended eps);
