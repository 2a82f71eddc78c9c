// The HP-GL/2 stream of the plot program read back: what a plotter draws from it, in the
// plot's own coordinates (plotter units of 0.025 mm, x to the right, y up, after the
// rotation that RO sets).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/plotter_format.h"

// A label's characters stand in fixed cells: each moves on by 1.5 character widths.
constexpr double label_advance_per_width = 1.5;

struct PlotterPoint {
    double x, y;
};

// One pen-down run: a polyline drawn without lifting the pen, changing pen or width.
struct PlotStroke {
    int pen;
    double width_mm;
    std::vector<PlotterPoint> points;
};

// One LB label: its text at the pen position, in the character size SI set.
struct PlotLabel {
    int pen;
    double width_mm;
    PlotterPoint origin;
    double char_width, char_height;  // plotter units
    std::string text;
};

struct PlotDrawing {
    int rotation = 0;          // RO: 0, 90, 180 or 270 degrees
    double speed = 0;          // VS: pen speed in cm/s, as the stream gives it
    bool speed_given = false;  // a VS with a speed; VS without one goes back to the plotter's own
    std::vector<PlotStroke> strokes;
    std::vector<PlotLabel> labels;
    double pen_up_travel = 0;           // plotter units moved with the pen up between strokes
    int pen_changes = 0;                // SP to a pen other than the one in the holder, empty at the start
    std::vector<std::string> warnings;  // one line per kind of command skipped
};

// Reads a whole stream. False, with a one-line reason in error, when the bytes are not a
// complete HP-GL/2 plot: empty, not HP-GL/2, or cut short (inside a command or a label, or
// a PCL job without its closing reset).
bool read_plot_stream(std::string_view bytes, PlotDrawing& drawing, std::string& error);
