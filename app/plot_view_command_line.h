// The viewer's command line (intersect-plot-view): PLOT and OUT (or PLOT alone, for the
// window), --dpi, --size, --format, --info, --help and --version, taken before anything is
// opened.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

enum class PlotViewFormat : uint8_t { none, pdf, svg, png };

constexpr double plot_view_default_dpi = 150;
constexpr double plot_view_lowest_dpi = 10;
constexpr double plot_view_highest_dpi = 2400;
constexpr long plot_view_largest_size = 4096;

struct PlotViewCommandLine {
    std::string plot, out;  // out empty for --info, --help and --version
    bool info = false, help = false, version = false;
    bool window = false;  // PLOT alone: shown in a window
    double dpi = plot_view_default_dpi;
    int size = 0;                                  // --size: the PNG's longer side in pixels, in place of dpi
    PlotViewFormat format = PlotViewFormat::none;  // OUT's: from --format, else its extension
    std::string paper;                             // --paper's name; empty for the system's paper
};

// Takes the command line; 0 when the program takes it. Else 2, after one line on standard
// error in the form of the other programs ("intersect-plot-view: unknown option '--x'
// (see 'intersect-plot-view --help')"). --help or --version anywhere asks for that
// answer, whatever else stands beside it (only an unknown option or a bad value is still
// refused). An option that does not apply (--dpi for a PDF or an SVG) is a warning line.
int plot_view_take_command_line(int argc, const char* const* argv, PlotViewCommandLine& line);

// A refusal in that form, for a value that only the program can judge: status 2.
int plot_view_refuse(std::string_view why, std::string_view argument);

// One line on standard error: "intersect-plot-view: " and the parts, each control
// character as \xNN, so that the line stays one line. Allocates nothing.
void plot_view_say(std::initializer_list<std::string_view> parts);
