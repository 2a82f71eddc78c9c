// The cut and the mapping as they were before the cut took its region codes from the
// reals' bits and the mapping of visible ends left out the clamp and the range test: kept
// as the reference of the differential test.
#pragma once

#include "plot/types.h"

void reference_clip_segment(Vec2& p1, Vec2& p2, WorldRect rect, bool& visible);
void reference_world_to_devices(Vec2 p, DevPoint& scr, DevPoint& plt);
