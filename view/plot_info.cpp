// The --info report. Lengths count the labels' strokes as well, laid out in the stroke font.
#include "view/plot_info.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "view/plot_page.h"
#include "view/stroke_font.h"

namespace {

struct PenUse {
    long long strokes = 0;
    double length = 0;  // plotter units
};

double polyline_length(const PlotterPoint* points, size_t count)
{
    double length = 0;
    for (size_t i = 1; i < count; ++i)
        length += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    return length;
}

double distance(PlotterPoint a, PlotterPoint b) { return std::hypot(b.x - a.x, b.y - a.y); }

// A pattern with a single conversion can leave b out, since printf ignores surplus arguments. Both
// values are passed as doubles, so patterns need %f or %g.
std::string format(const char* pattern, double a, double b = 0)
{
    char text[160];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

// Whole minutes and seconds, rounded up; beyond what a plotter could ever run, a bound.
std::string plotting_time(double seconds)
{
    constexpr double longest = 1e15;  // about 32 million years
    if (!(seconds < longest)) return "more than 10^15 s";
    const double whole = std::ceil(seconds);
    const double minutes = std::floor(whole / 60);
    return format("%.0f min %.0f s", minutes, whole - minutes * 60);
}

}  // namespace

void write_plot_info(const PlotDrawing& drawing, const PlotPaper& paper, std::string& out)
{
    PlotPage page;
    plot_page_on(drawing, paper, page);
    std::map<int, PenUse> pens;
    // Each style's pen looked up once (every style is some stroke's), the lengths summed in
    // the strokes' order.
    std::vector<PenUse*> style_pens;
    style_pens.reserve(drawing.stroke_styles.size());
    for (const PlotStrokeStyle& style : drawing.stroke_styles) style_pens.push_back(&pens[style.pen]);
    for (const PlotStroke& stroke : drawing.strokes) {
        PenUse& use = *style_pens[stroke.style];
        ++use.strokes;
        use.length += polyline_length(drawing.points.data() + stroke.first, stroke.count);
    }
    double up_travel = drawing.pen_up_travel;
    size_t characters = 0;
    std::map<int, int> label_pens;
    for (const PlotLabel& plot_label : drawing.labels) {
        const PlotLabelStyle& label = label_style(drawing, plot_label);
        characters += plot_label.text_length;
        ++label_pens[label.pen];
        // The glyphs one stroke at a time, as the writers walk them: a label of any length
        // costs no memory here.
        LabelGlyphs glyphs;
        label_glyphs_start(drawing, plot_label, glyphs);
        PlotterPoint points[glyph_stroke_points];
        int count;
        PenUse* use = nullptr;  // a label of spaces alone puts no pen on the sheet
        PlotterPoint at = plot_label.origin;
        while (next_glyph_stroke(glyphs, points, count)) {
            if (use == nullptr) use = &pens[label.pen];
            ++use->strokes;
            use->length += polyline_length(points, size_t(count));
            up_travel += distance(at, points[0]);
            at = points[count - 1];
        }
        up_travel += distance(
            at, {plot_label.origin.x + double(plot_label.text_length) * label.char_width * label_advance_per_width,
                 plot_label.origin.y});
    }

    const bool landscape = page.width_mm > page.height_mm;
    out = "Page: " + std::string(paper.name) + " " + std::string(landscape ? "landscape" : "portrait") +
          ", the plot rotated by " + std::to_string(drawing.rotation) + " degrees; plot area " +
          format("%.2f x %.2f mm", page.area_width / plotter_units_per_mm, page.area_height / plotter_units_per_mm) +
          "\n";
    out += "Pen  Colour                  Strokes  Pen-down length\n";
    double down_total = 0;
    for (const auto& [pen, use] : pens) {
        char line[160];
        std::snprintf(line, sizeof line, "%3d  %-14s %-7s  %7lld  %10.1f mm\n", pen, pen_colour_name(pen),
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

    // A VS of no speed (0 or below) is one the plotter ignores: it keeps its own speed.
    const bool speed_taken = drawing.speed_given && drawing.speed > 0;
    const double speed_cm = speed_taken ? drawing.speed : assumed_pen_speed;
    const double seconds =
        (down_total + up_travel) / plotter_units_per_mm / 10 / speed_cm + drawing.pen_changes * pen_change_seconds;
    std::string speed_note = " (assumed: the stream sets no VS)";
    if (speed_taken)
        speed_note = " (the stream's VS)";
    else if (drawing.speed_given)
        speed_note = format(" (assumed: the stream's VS %g is no speed, and a plotter ignores it)", drawing.speed);
    out += "Estimated plotting time: " + plotting_time(seconds) + ", at " + format("%g cm/s", speed_cm) + speed_note +
           " for pen-down and pen-up moves alike, and " + format("%g s", pen_change_seconds) + " per pen change\n";
    for (const std::string& warning : drawing.warnings) out += "Skipped: " + warning + "\n";
}
