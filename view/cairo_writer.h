// The plot drawn through cairo: a PDF page at true size, or a PNG image of the sheet.
#pragma once

#include <string>

#include "view/plot_stream.h"

enum class CairoFormat { pdf, png };

// Writes the picture to the open file descriptor fd. False, with the reason in error, when
// cairo fails or a write fails.
bool write_plot_cairo(const PlotDrawing& drawing, CairoFormat format, double png_dpi, int fd, std::string& error);
