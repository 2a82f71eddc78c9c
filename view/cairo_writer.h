// The plot drawn through cairo: a PDF page at true size, or a PNG image of the sheet.
#pragma once

#include <cstdint>
#include <string>

#include "view/plot_stream.h"

enum class CairoFormat { pdf, png };

// Writes the picture to the open file descriptor fd. False, with the reason in error, when
// cairo fails or a write fails.
bool write_plot_cairo(const PlotDrawing& drawing, CairoFormat format, double png_dpi, int fd, std::string& error);

// The PNG's size in pixels at dpi.
void plot_pixels_size(const PlotDrawing& drawing, double dpi, int& width, int& height);
// The part of the PNG at dpi whose top-left pixel is (left, top), width x height pixels of
// 0x00RRGGBB words row by row, the PNG's own pixels: what the window shows. False when the
// part is not inside the sheet or cairo fails (no memory). Memory: 16 MiB, and a row of
// the sheet where that is more.
bool draw_plot_pixels(const PlotDrawing& drawing, double dpi, int left, int top, int width, int height,
                      uint32_t* pixels);
