// The plotter's format facts, one place for the library that writes the HP-GL/2 stream
// (plot/hpgl.cpp) and the viewer that reads it back (view/plot_stream.cpp).
#pragma once

#include <cstdint>

// The PCL escape, and the label terminator unless DT sets another.
constexpr uint8_t plot_esc = 0x1B;
constexpr uint8_t plot_etx = 0x03;

// The plot area of an A4 sheet, in plotter units: 271.5 x 197.75 mm.
constexpr int plot_area_long = 10860;
constexpr int plot_area_short = 7910;
constexpr double plotter_units_per_mm = 40.0;

// The plotter's own settings after IN: the pen width (PW without a width) in mm, and the
// characters' size (SI without a size) in cm.
constexpr double default_pen_width_mm = 0.35;
constexpr double default_char_width_cm = 0.19;
constexpr double default_char_height_cm = 0.27;
