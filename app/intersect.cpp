/*
 * Finds the crossing as the point of the first line whose offset from the second has no part along
 * the second's normal.
 */
#include "app/intersect.h"

#include "app/vec.h"
#include "plot/nearly_zero.h"

void intersect_lines(LineDef l1, LineDef l2, bool& found, Extended& t, Extended& s, Vec2& point)
{
    found = false;
    const LineDef a = l1;
    const LineDef b = l2;
    const Vec2 n = {b.direction.y, -b.direction.x};  // the second direction turned clockwise
    Vec2 w;
    vec_sub(a.point, b.point, w);
    Extended num, den;
    vec_dot(w, n, num);
    vec_dot(a.direction, n, den);
    if (nearly_zero(den, vec_eps)) {
        return;
    }
    // Solves (w + t * a.direction) . n = 0 for t.
    t = (-num) / den;
    point_on_line(a, t, point);
    Vec2 from_b;
    vec_sub(point, b.point, from_b);
    vec_dot(from_b, b.direction, s);
    found = true;
}
