// The --info report. Lengths count the labels' strokes as well, laid out in the stroke font.
#include "view/plot_info.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "view/plot_page.h"
#include "view/stroke_font.h"

namespace {

struct PenUse {
    int strokes = 0;
    double length = 0;  // plotter units
};

double stroke_length(const PlotStroke& stroke)
{
    double length = 0;
    for (size_t i = 1; i < stroke.points.size(); ++i)
        length += std::hypot(stroke.points[i].x - stroke.points[i - 1].x, stroke.points[i].y - stroke.points[i - 1].y);
    return length;
}

double distance(PlotterPoint a, PlotterPoint b) { return std::hypot(b.x - a.x, b.y - a.y); }

std::string format(const char* pattern, double a, double b = 0)
{
    char text[160];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

}  // namespace

void write_plot_info(const PlotDrawing& drawing, std::string& out)
{
    PlotPage page;
    plot_page_of(drawing, page);
    std::map<int, PenUse> pens;
    for (const PlotStroke& stroke : drawing.strokes) {
        ++pens[stroke.pen].strokes;
        pens[stroke.pen].length += stroke_length(stroke);
    }
    double up_travel = drawing.pen_up_travel;
    size_t characters = 0;
    std::map<int, int> label_pens;
    LabelGlyphs glyphs;
    PlotterPoint glyph[glyph_stroke_points];
    int count = 0;
    for (const PlotLabel& label : drawing.labels) {
        characters += label.text.size();
        ++label_pens[label.pen];
        // Walked a stroke at a time: a label of any length holds one glyph stroke.
        label_glyphs_start(label, glyphs);
        PlotterPoint at = label.origin;
        PenUse& use = pens[label.pen];
        while (next_glyph_stroke(glyphs, glyph, count)) {
            ++use.strokes;
            for (int i = 1; i < count; ++i) use.length += distance(glyph[i - 1], glyph[i]);
            up_travel += distance(at, glyph[0]);
            at = glyph[count - 1];
        }
        up_travel += distance(
            at,
            {label.origin.x + double(label.text.size()) * label.char_width * label_advance_per_width, label.origin.y});
    }

    const bool landscape = page.width_mm > page.height_mm;
    out = "Page: A4 " + std::string(landscape ? "landscape" : "portrait") + ", the plot rotated by " +
          std::to_string(drawing.rotation) + " degrees; plot area " +
          format("%.2f x %.2f mm", page.area_width / plotter_units_per_mm, page.area_height / plotter_units_per_mm) +
          "\n";
    out += "Pen  Colour                  Strokes  Pen-down length\n";
    double down_total = 0;
    for (const auto& [pen, use] : pens) {
        char line[160];
        std::snprintf(line, sizeof line, "%3d  %-14s %-7s  %7d  %10.1f mm\n", pen, pen_colour_name(pen),
                      pen_colour_hex(pen).c_str(), use.strokes, use.length / plotter_units_per_mm);
        out += line;
        down_total += use.length;
    }
    out += format("Pen-down length in all: %.1f mm\n", down_total / plotter_units_per_mm);
    out += format("Pen-up travel: %.1f mm\n", up_travel / plotter_units_per_mm);
    out += "Labels: " + std::to_string(drawing.labels.size()) + ", " + std::to_string(characters) + " characters";
    if (!label_pens.empty()) {
        out += ", in pen";
        for (const auto& [pen, count] : label_pens) {
            out += ' ';
            out += std::to_string(pen);
        }
    }
    out += "\n";
    out += "Pen changes: " + std::to_string(drawing.pen_changes) + "\n";

    const bool speed_given = drawing.speed > 0;
    const double speed_cm = speed_given ? drawing.speed : assumed_pen_speed;
    const double seconds =
        (down_total + up_travel) / plotter_units_per_mm / 10 / speed_cm + drawing.pen_changes * pen_change_seconds;
    // Lengths of 10^40 mm are read as they are, but the time is a whole number of seconds.
    const long whole = std::lround(std::ceil(std::min(seconds, 1e15)));
    out += "Estimated plotting time: " + std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s, at " +
           format("%g cm/s", speed_cm) + (speed_given ? " (the stream's VS)" : " (assumed: the stream sets no VS)") +
           " for pen-down and pen-up moves alike, and " + format("%g s", pen_change_seconds) + " per pen change\n";
    for (const std::string& warning : drawing.warnings) out += "Skipped: " + warning + "\n";
}
