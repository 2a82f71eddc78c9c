// The sheet, the plot area and the pens' colours.
#include "view/plot_page.h"

#include <algorithm>
#include <cstdio>

#include "platform/base/palette.h"

namespace {

constexpr double a4_short_mm = 210;
constexpr double a4_long_mm = 297;

const char* const colour_names[16] = {
    "black",     "blue",       "green",       "cyan",       "red",       "magenta",       "brown",  "light grey",
    "dark grey", "light blue", "light green", "light cyan", "light red", "light magenta", "yellow", "white"};

}  // namespace

void plot_page_of(const PlotDrawing& drawing, PlotPage& page)
{
    const bool landscape = drawing.rotation == 90 || drawing.rotation == 270;
    page.width_mm = landscape ? a4_long_mm : a4_short_mm;
    page.height_mm = landscape ? a4_short_mm : a4_long_mm;
    page.area_width = landscape ? plot_area_long : plot_area_short;
    page.area_height = landscape ? plot_area_short : plot_area_long;
    page.area_left_mm = (page.width_mm - page.area_width / plotter_units_per_mm) / 2;
    page.area_bottom_mm = (page.height_mm - page.area_height / plotter_units_per_mm) / 2;
}

double ink_margin_of(const PlotDrawing& drawing)
{
    double widest = 0;
    for (const PlotStroke& stroke : drawing.strokes) widest = std::max(widest, stroke.width_mm);
    for (const PlotLabel& label : drawing.labels) widest = std::max(widest, label.width_mm);
    return widest / 2 * plotter_units_per_mm;
}

void pen_colour_of(int pen, PenColour& colour)
{
    const PaletteEntry& entry = screen_palette[pen % 16];
    colour = PenColour{entry.r, entry.g, entry.b};
}

const char* pen_colour_name(int pen) { return colour_names[pen % 16]; }

std::string pen_colour_hex(int pen)
{
    PenColour colour;
    pen_colour_of(pen, colour);
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour.r, colour.g, colour.b);
    return text;
}
