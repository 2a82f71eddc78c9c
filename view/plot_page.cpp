// The sheet, the plot area and the pens' colours.
#include "view/plot_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/base/palette.h"

namespace {

// Indexed by pen modulo 16, as screen_palette is in pen_colour_of, so the order here must follow
// the palette's.
const char* const colour_names[16] = {
    "black",     "blue",       "green",       "cyan",       "red",       "magenta",       "brown",  "light grey",
    "dark grey", "light blue", "light green", "light cyan", "light red", "light magenta", "yellow", "white"};

}  // namespace

const PlotPaper a4_paper{"A4", 210, 297};

void plot_page_of(const PlotDrawing& drawing, PlotPage& page) { plot_page_on(drawing, a4_paper, page); }

void plot_page_on(const PlotDrawing& drawing, const PlotPaper& paper, PlotPage& page)
{
    // A quarter turn swaps the sheet's sides: a landscape sheet with RO 90 is shown upright, A4 as
    // 210 wide and 297 high.
    const bool landscape = drawing.landscape_sheet != (drawing.rotation == 90 || drawing.rotation == 270);
    page.width_mm = landscape ? paper.long_mm : paper.short_mm;
    page.height_mm = landscape ? paper.short_mm : paper.long_mm;
    page.area_width = landscape ? plot_area_long : plot_area_short;
    page.area_height = landscape ? plot_area_short : plot_area_long;
    // Half of what the area leaves free: on upright A4, (210 - 197.75) / 2 = 6.125 mm. It turns
    // negative on paper narrower than the area.
    page.area_left_mm = (page.width_mm - page.area_width / plotter_units_per_mm) / 2;
    page.area_bottom_mm = (page.height_mm - page.area_height / plotter_units_per_mm) / 2;
}

bool paper_holds_plot(const PlotPaper& paper)
{
    return paper.short_mm * plotter_units_per_mm >= plot_area_short &&
           paper.long_mm * plotter_units_per_mm >= plot_area_long;
}

double ink_width_of(double width_mm, const PlotPage& page)
{
    const double widest = 2 * (page.width_mm + page.height_mm) * plotter_units_per_mm;
    const double width = width_mm * plotter_units_per_mm;
    // NaN needs its own test: it fails width <= 0, and std::min would hand it on.
    if (std::isnan(width) || width <= 0) return 0;
    return std::min(width, widest);
}

double ink_margin_of(const PlotDrawing& drawing, const PlotPage& page)
{
    double widest = 0;
    // Every style is some stroke's or label's.
    for (const PlotStrokeStyle& style : drawing.stroke_styles)
        widest = std::max(widest, ink_width_of(style.width_mm, page));
    for (const PlotLabelStyle& style : drawing.label_styles)
        widest = std::max(widest, ink_width_of(style.width_mm, page));
    // The pen's path runs along the middle of its ink, so a 20 unit pen reaches 10 units out.
    return widest / 2;
}

void pen_colour_of(int pen, PenColour& colour)
{
    // pen must not be negative, as the remainder would be too and index before the table. Pen 17
    // takes entry 1.
    const PaletteEntry& entry = screen_palette[pen % 16];
    colour = PenColour{entry.r, entry.g, entry.b};
}

const char* pen_colour_name(int pen) { return colour_names[pen % 16]; }

void ink_colour_of(int pen, int32_t rgb, PenColour& colour)
{
    // no_rgb is a marker and must be caught before the shifts unpack it as a colour.
    if (rgb == no_rgb)
        pen_colour_of(pen, colour);
    else
        colour = PenColour{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)};
}

std::string pen_colour_hex(int pen) { return ink_colour_hex(pen, no_rgb); }

std::string ink_colour_hex(int pen, int32_t rgb)
{
    PenColour colour;
    ink_colour_of(pen, rgb, colour);
    // Exactly "#", six digits and the closing null.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour.r, colour.g, colour.b);
    return text;
}
