// The HP-GL/2 stream of the plot program read back: what a plotter draws from it, in the
// plot's own coordinates (plotter units of 0.025 mm, x to the right, y up, after the
// rotation that RO sets).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/plotter_format.h"
#include "view/flat_array.h"

// A label's characters stand in fixed cells: each moves on by 1.5 character widths.
constexpr double label_advance_per_width = 1.5;

struct PlotterPoint {
    double x, y;
};

// A colour the stream gave a pen with PC (0xRRGGBB); no_rgb: the pen's own colour.
constexpr int32_t no_rgb = -1;
// LA's line ends and joins; a pen plotter's tip is round, which the viewer keeps unless LA says.
enum class LineEnd : uint8_t { round, butt, square };
enum class LineJoin : uint8_t { round, miter, bevel };

constexpr uint32_t no_dashes = UINT32_MAX;

// What a stroke is drawn in: its pen, width, colour, line type and LA's ends and joins,
// held once for all the strokes drawn alike.
struct PlotStrokeStyle {
    int pen;
    double width_mm;
    int32_t rgb = no_rgb;
    // LT's pattern: one of the drawing's dash_patterns, or no_dashes (solid).
    uint32_t dashes = no_dashes;
    LineEnd end = LineEnd::round;
    LineJoin join = LineJoin::round;
};
// One pen-down run: a polyline drawn without lifting the pen, changing pen or width; its
// points stand in the drawing's points from first on. A run of more points than a count
// holds goes on in a next stroke from its last point.
struct PlotStroke {
    size_t first;
    uint32_t count;
    uint32_t style;  // in the drawing's stroke_styles
};

// FT's kinds of fill; the writers draw the hatching within the polygon, never as strokes.
enum class FillKind : uint8_t { solid, hatched, cross_hatched };

// One filled polygon (FP, RA, RR, WG): its rings filled by the even-odd rule or, with
// nonzero set, by the winding rule; shading (FT10) mixes the pen's colour with the paper.
struct PlotFill {
    int pen;
    int32_t rgb;
    double width_mm;  // of the hatch lines: the pen's
    FillKind kind;
    double spacing;  // plotter units between hatch lines
    double angle;    // degrees, of the hatch lines
    double shading;  // 0 to 1: how much of the pen's colour
    bool nonzero;
    std::vector<std::vector<PlotterPoint>> rings;
};

// What an LB label is drawn in: the pen, the character size SI set and the direction.
struct PlotLabelStyle {
    int pen;
    double width_mm;
    double char_width, char_height;  // plotter units
    int32_t rgb = no_rgb;
    double run = 1, rise = 0;  // DI: the direction of the base line (a unit vector)
    double slant = 0;          // SL: the tangent of the upright strokes' slant
    double spacing = 1;        // ES: the cell's advance, in cells
    bool vertical = false;     // DV: each character below the one before
};

// One line of an LB label: its text (in the drawing's label_text from text_first on) at the
// pen position. The texts of all labels are less than largest_plot_stream bytes.
struct PlotLabel {
    PlotterPoint origin;
    uint32_t text_first, text_length;
    uint32_t style;  // in the drawing's label_styles
};

struct PlotDrawing {
    int rotation = 0;  // RO: 0, 90, 180 or 270 degrees
    // The sheet as loaded, before RO: landscape for a plotter (a stream without PCL around
    // it) and for the PCL page orientation of ESC &l1O, portrait otherwise.
    bool landscape_sheet = false;
    double speed = 0;          // VS: pen speed in cm/s, as the stream gives it
    bool speed_given = false;  // a VS with a speed; VS without one goes back to the plotter's own
    // The strokes and labels hold indices into the drawing-wide arrays below: a stroke of two
    // points costs no heap block of its own, a label no string of its own.
    FlatArray<PlotStroke> strokes;
    FlatArray<PlotterPoint> points;
    std::vector<PlotStrokeStyle> stroke_styles;
    std::vector<std::vector<double>> dash_patterns;  // dash, gap, ... in plotter units
    FlatArray<PlotLabel> labels;
    std::string label_text;
    std::vector<PlotLabelStyle> label_styles;
    std::vector<PlotFill> fills;        // drawn under the strokes
    double pen_up_travel = 0;           // plotter units moved with the pen up between strokes
    int pen_changes = 0;                // SP to a pen other than the one in the holder, empty at the start
    std::vector<std::string> warnings;  // one line per kind of command skipped
};

inline std::span<const PlotterPoint> stroke_points(const PlotDrawing& drawing, const PlotStroke& stroke)
{
    return {drawing.points.data() + stroke.first, stroke.count};
}
inline const PlotStrokeStyle& stroke_style(const PlotDrawing& drawing, const PlotStroke& stroke)
{
    return drawing.stroke_styles[stroke.style];
}
// The stroke's dash pattern; null: solid.
inline const std::vector<double>* stroke_dashes(const PlotDrawing& drawing, const PlotStroke& stroke)
{
    const uint32_t dashes = stroke_style(drawing, stroke).dashes;
    return dashes == no_dashes ? nullptr : &drawing.dash_patterns[dashes];
}
inline std::string_view label_text(const PlotDrawing& drawing, const PlotLabel& label)
{
    return std::string_view(drawing.label_text).substr(label.text_first, label.text_length);
}
inline const PlotLabelStyle& label_style(const PlotDrawing& drawing, const PlotLabel& label)
{
    return drawing.label_styles[label.style];
}
// A label added as the reader adds one (for the tests and the font's reports): its style
// shared with the last label's where they are alike.
void add_plot_label(PlotDrawing& drawing, const PlotLabelStyle& style, PlotterPoint origin, std::string_view text);

// Reads a whole stream. False, with a one-line reason in error, when the bytes are not a
// complete HP-GL/2 plot: empty, not HP-GL/2, cut short (inside a command or a label, or
// a PCL job without its closing reset), or of more than largest_plot_stream bytes (which
// keeps every index of a style and of the labels' text within 32 bits: a style takes a
// command of two bytes at least).
constexpr size_t largest_plot_stream = size_t(UINT32_MAX);
bool read_plot_stream(std::string_view bytes, PlotDrawing& drawing, std::string& error);
