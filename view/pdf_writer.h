// The plot as a one-page PDF at true size, written by the viewer itself as it is made: the
// strokes as paths with round caps and joins in the pens' colours and widths, clipped to
// the plot area, and each label's text under them in a standard font in the invisible
// rendering mode, found by search and copied as text but never painted.
#pragma once

#include <string>

#include "view/plot_page.h"
#include "view/plot_stream.h"

// Written to the open file fd. False, with the system's reason in error, when a write fails.
bool write_plot_pdf(const PlotDrawing& drawing, const PlotPage& page, int fd, std::string& error);
