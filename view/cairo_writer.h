// The plot drawn through cairo as a PNG image of the sheet.
#pragma once

#include <string>

#include "view/plot_page.h"
#include "view/plot_stream.h"

// Writes the picture at dpi dots per inch to the open file descriptor fd. False, with the
// reason in error, when cairo fails or a write fails.
bool write_plot_png(const PlotDrawing& drawing, const PlotPage& page, double dpi, int fd, std::string& error);
