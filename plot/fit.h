// Fitting the world window into the screen and plotter areas, and mapping world points.
#pragma once

#include "plot/types.h"

void fit_devices();
void fit_screen();
void fit_plotter();
// The screen pixel of p into scr and, with plotter output on, its plotter point into plt
// (otherwise plt is left as it was). p is clamped to the world window first.
void world_to_devices(Vec2 p, DevPoint& scr, DevPoint& plt);
