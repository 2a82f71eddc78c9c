/*
 * Small Extended vector helpers, where scaling divides by the biased length and a line's points
 * come from the linear combination.
 */
#include "app/vec.h"

void vec_length(Vec2 v, Extended& len)
{
    const Extended xx = v.x * v.x;
    const Extended yy = v.y * v.y;
    len = ext_sqrt((xx + yy) + vec_eps);
}

void vec_set_length(Vec2 v, Extended len, Vec2& r)
{
    const Vec2 c = v;
    Extended l;
    vec_length(c, l);  // never below 0.01, so no test for zero is needed
    // The bias leaves the result slightly short: (3, 4) set to 10 gives about (5.99999, 7.99998).
    r.x = (c.x / l) * len;
    r.y = (c.y / l) * len;
}

void vec_sub(Vec2 a, Vec2 b, Vec2& r)
{
    r.x = a.x - b.x;
    r.y = a.y - b.y;
}

void vec_combine(Extended a, Extended b, Vec2 p, Vec2 q, Vec2& r)
{
    r.x = (a * p.x) + (b * q.x);
    r.y = (a * p.y) + (b * q.y);
}

void vec_dot(Vec2 a, Vec2 b, Extended& r) { r = (a.x * b.x) + (a.y * b.y); }

// t counts multiples of line.direction, so it is a distance only for a unit direction.
void point_on_line(LineDef line, Extended t, Vec2& r) { vec_combine(1.0_ext, t, line.point, line.direction, r); }
