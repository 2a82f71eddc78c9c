// The plot as an SVG document at true size: the strokes as polylines in the pens' colours
// and widths, the labels in the stroke font, and each label's text once more as invisible
// text on top, so that it can be found and copied.
#pragma once

#include <string>

#include "view/plot_page.h"
#include "view/plot_stream.h"

// Written to the open file fd as it is made. False, with the system's reason in error, when
// a write fails.
bool write_plot_svg(const PlotDrawing& drawing, const PlotPage& page, int fd, std::string& error);
// The document on A4, whole in svg (the web page's preview).
void write_plot_svg(const PlotDrawing& drawing, std::string& svg);
