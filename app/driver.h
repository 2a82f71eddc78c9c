// The program's driver: the two built-in lines, their crossing, and the whole job.
#pragma once

#include <cstdint>

#include "plot/types.h"

extern LineDef line1;
extern LineDef line2;
extern Extended param1;  // parameter of the crossing along line1
extern Extended param2;  // parameter of the crossing along line2
extern Vec2 crossing;    // valid only when crossing_found
extern bool crossing_found;

// The built-in channel kind and plotter switch, one pair per program, chosen at link time:
// the screen program uses the parallel port with the plotter off, the plot program asks
// for a plot file with the plotter on.
extern const int16_t builtin_channel_kind;
extern const bool builtin_plotter_on;

// The program start: program_start, the library's initialisation, then the whole job.
// Does not return.
[[noreturn]] void program_main();
// What is readied before the library starts: the standard descriptors and signals
// (runtime_start), then the floating-point traps.
void program_start();
[[noreturn]] void run_program();
// The driver's settings, written straight into the plot state: the plotter switch, the
// scale of 0.5 cm of paper a world unit and the window's lower-left corner (-20, -20).
void set_builtin_settings(bool plotter_on);
// The job from the plot set-up to the end of the drawing: set_up_plot, define_lines,
// intersect_lines, draw_lines, compose_report, end_drawing.
void draw_picture();
// The first steps of set_up_plot: the plotter's prologue, graphics start, the world
// window, both device areas and the fit.
void set_up_devices();
void set_up_plot();
void define_lines();
void draw_lines();
