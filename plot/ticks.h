// Scale marks on both axes: long marks every major_step, short ones every minor_step.
#pragma once

#include "plot/real6.h"

void draw_ticks(Real6 tick_len, Real6 minor_step, Real6 major_step);
