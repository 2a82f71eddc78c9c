// The plot as a PNG image of the sheet, drawn by the viewer itself: each piece of ink a
// round-tipped line, its edges antialiased, the image made and written in bands of rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "view/plot_page.h"
#include "view/plot_stream.h"

// Writes the picture at dpi dots per inch (its pHYs says so) to the open file descriptor
// fd. False, with the reason in error, when the image cannot be made or a write fails.
bool write_plot_png(const PlotDrawing& drawing, const PlotPage& page, double dpi, int fd, std::string& error);

// The image's size in pixels at dpi.
void plot_image_size(const PlotPage& page, double dpi, int& width, int& height);
// The part of the image at dpi whose top-left pixel is (left, top), width x height pixels
// of 0x00RRGGBB row by row: the PNG's own pixels there, which the window shows. False when
// the part is not inside the image. Memory: a band of the PNG's, whatever the part.
bool draw_plot_part(const PlotDrawing& drawing, const PlotPage& page, double dpi, int left, int top, int width,
                    int height, uint32_t* pixels);

// How the raster is cut: a band of at most band_bytes of whole rows in memory, drawn by
// sub-bands of about sub_band_bytes (0: the band in one), the segments queued for them in
// at most about queue_bytes. The pixels are the same whatever the limits.
struct RasterLimits {
    size_t band_bytes, sub_band_bytes, queue_bytes;
};
// draw_plot_part within other limits than the PNG's own.
bool draw_plot_part_within(const PlotDrawing& drawing, const PlotPage& page, double dpi, int left, int top, int width,
                           int height, RasterLimits limits, uint32_t* pixels);
