// Plane vector arithmetic. Inputs are copied before the result is written, so an
// out-parameter may be one of the inputs.
#pragma once

#include "plot/types.h"

// The threshold of the length bias and of the collinearity test: the 80-bit real nearest
// to 0.0001 (exponent 3FF1, significand D1B71758E219652C).
constexpr Extended vec_eps = 0.0001_ext;

// sqrt(v.x^2 + v.y^2 + 0.0001): every length carries the bias, so the zero vector has length 0.01.
void vec_length(Vec2 v, Extended& len);
// v scaled to len as vec_length measures it: (v / vec_length(v)) * len.
void vec_set_length(Vec2 v, Extended len, Vec2& r);
void vec_sub(Vec2 a, Vec2 b, Vec2& r);
// a*p + b*q, the two products formed first (a's first), then added.
void vec_combine(Extended a, Extended b, Vec2 p, Vec2 q, Vec2& r);
void vec_dot(Vec2 a, Vec2 b, Extended& r);
void point_on_line(LineDef line, Extended t, Vec2& r);
