// What a person sending the plot to a plotter wants to know: the page, the pens used with
// their pen-down length, the pen-up travel, the labels and an estimate of the plotting time.
#pragma once

#include <string>

#include "view/plot_page.h"
#include "view/plot_stream.h"

// The speed assumed when the stream sets none (VS), in cm/s, and the time a pen change
// takes, in seconds.
constexpr double assumed_pen_speed = 40;
constexpr double pen_change_seconds = 2;

// The page line names the paper the plot is drawn on.
void write_plot_info(const PlotDrawing& drawing, const PlotPaper& paper, std::string& out);
