// The plotter's page: a sheet (A4, or the paper a person has) with the plot area of
// 7910 x 10860 plotter units (197.75 x 271.5 mm) in its middle at true size, shown turned
// so that the plot's x axis reads from left to right: the sheet as loaded (portrait, or
// landscape for a plotter and PCL's landscape page) turned by RO's 90 or 270 degrees.
// The pens: each in the screen's colour of its number.
#pragma once

#include <cstdint>
#include <string>

#include "view/plot_stream.h"

// A paper, upright: its name as a person writes it ("A4", "Letter") and its sides.
struct PlotPaper {
    char name[32];
    double short_mm, long_mm;
};
extern const PlotPaper a4_paper;

struct PlotPage {
    double width_mm, height_mm;           // the sheet as shown
    double area_left_mm, area_bottom_mm;  // the plot area's lower-left corner on it
    double area_width, area_height;       // the plot area, in plotter units
};

// The page on A4, and on any paper: the plot area centred on it, at true size.
void plot_page_of(const PlotDrawing& drawing, PlotPage& page);
void plot_page_on(const PlotDrawing& drawing, const PlotPaper& paper, PlotPage& page);
// Whether the paper holds the plot area (in either orientation the stream asks for).
bool paper_holds_plot(const PlotPaper& paper);

// A pen's width as the writers draw it, in plotter units: what PW says, but never below 0
// nor wider than a pen that already covers every point of the sheet from anywhere on it.
double ink_width_of(double width_mm, const PlotPage& page);
// How far outside the plot area the ink may reach, in plotter units: the plotter clips the
// pen's path to the plot area, and the widest pen's ink stands half its width beyond it.
double ink_margin_of(const PlotDrawing& drawing, const PlotPage& page);

struct PenColour {
    uint8_t r, g, b;
};
// Pen 0 holds no pen; pens above 15 take the colour of their number modulo 16.
void pen_colour_of(int pen, PenColour& colour);
const char* pen_colour_name(int pen);
// "#RRGGBB".
std::string pen_colour_hex(int pen);
// The colour PC gave the pen (rgb), or the pen's own where it gave none.
void ink_colour_of(int pen, int32_t rgb, PenColour& colour);
std::string ink_colour_hex(int pen, int32_t rgb);
