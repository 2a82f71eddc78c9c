// The plot as an SVG document at true size: the strokes as polylines in the pens' colours
// and widths, the labels in the stroke font, and each label's text once more as invisible
// text on top, so that it can be found and copied.
#pragma once

#include <string>

#include "view/plot_stream.h"

void write_plot_svg(const PlotDrawing& drawing, std::string& svg);
