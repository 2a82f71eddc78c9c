// The HP-GL/2 stream of the plot program read back: what a plotter draws from it, in the
// plot's own coordinates (plotter units of 0.025 mm, x to the right, y up, after the
// rotation that RO sets).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/plotter_format.h"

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

// One pen-down run: a polyline drawn without lifting the pen, changing pen or width.
struct PlotStroke {
    int pen;
    double width_mm;
    std::vector<PlotterPoint> points;
    int32_t rgb = no_rgb;
    // LT's pattern, in plotter units: dash, gap, dash, ... from the run's start; empty: solid.
    std::vector<double> dashes;
    LineEnd end = LineEnd::round;
    LineJoin join = LineJoin::round;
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

// One LB label: its text at the pen position, in the character size SI set.
struct PlotLabel {
    int pen;
    double width_mm;
    PlotterPoint origin;
    double char_width, char_height;  // plotter units
    std::string text;
    int32_t rgb = no_rgb;
    double run = 1, rise = 0;  // DI: the direction of the base line (a unit vector)
    double slant = 0;          // SL: the tangent of the upright strokes' slant
    double spacing = 1;        // ES: the cell's advance, in cells
    bool vertical = false;     // DV: each character below the one before
};

struct PlotDrawing {
    int rotation = 0;  // RO: 0, 90, 180 or 270 degrees
    // The sheet as loaded, before RO: landscape for a plotter (a stream without PCL around
    // it) and for the PCL page orientation of ESC &l1O, portrait otherwise.
    bool landscape_sheet = false;
    double speed = 0;          // VS: pen speed in cm/s, as the stream gives it
    bool speed_given = false;  // a VS with a speed; VS without one goes back to the plotter's own
    std::vector<PlotStroke> strokes;
    std::vector<PlotLabel> labels;
    std::vector<PlotFill> fills;        // drawn under the strokes
    double pen_up_travel = 0;           // plotter units moved with the pen up between strokes
    int pen_changes = 0;                // SP to a pen other than the one in the holder, empty at the start
    std::vector<std::string> warnings;  // one line per kind of command skipped
};

// Reads a whole stream. False, with a one-line reason in error, when the bytes are not a
// complete HP-GL/2 plot: empty, not HP-GL/2, or cut short (inside a command or a label, or
// a PCL job without its closing reset).
bool read_plot_stream(std::string_view bytes, PlotDrawing& drawing, std::string& error);
