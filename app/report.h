// The six-line report of what the program computed.
#pragma once

#include "plot/types.h"

// Builds the report of the two lines, the world window, the scale and the crossing (or
// that the directions are collinear, after the driver's crossing_found) and shows it.
void compose_report(Vec2 crossing, LineDef l1, LineDef l2);
