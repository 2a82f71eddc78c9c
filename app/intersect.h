// Where two lines cross.
#pragma once

#include "plot/types.h"

// When the lines cross: found true, point the crossing, t its parameter on l1 and s the
// projection of (point - l2.point) on l2's direction. When the cross product of the
// directions is below 0.0001 in magnitude the lines count as collinear: found false and
// t, s and point are not written.
void intersect_lines(LineDef l1, LineDef l2, bool& found, Extended& t, Extended& s, Vec2& point);
