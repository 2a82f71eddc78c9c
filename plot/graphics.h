// Opening the graphics screen, and the end of the drawing.
#pragma once

#include "platform/base/text.h"

void start_graphics(Text255 path);
// The plotter epilogue, the end-of-drawing marker, the wait for a key, text mode again.
void end_drawing();
// Returns after the first key pressed once it has been called; keys typed earlier and the
// key itself are dropped.
void wait_for_key();
