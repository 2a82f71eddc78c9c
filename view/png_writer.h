// The plot as a PNG image of the sheet, drawn by the viewer itself: each piece of ink a
// round-tipped line, its edges antialiased, the image made and written in bands of rows.
#pragma once

#include <string>

#include "view/plot_page.h"
#include "view/plot_stream.h"

// Writes the picture at dpi dots per inch (its pHYs says so) to the open file descriptor
// fd. False, with the reason in error, when the image cannot be made or a write fails.
bool write_plot_png(const PlotDrawing& drawing, const PlotPage& page, double dpi, int fd, std::string& error);
