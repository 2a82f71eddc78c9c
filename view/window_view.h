// The plot in a desktop window (SDL2, X11 or Wayland): the sheet fitted to the window, at
// true size on a key, zoomed and moved by keys and the mouse, printed and saved from it.
// The pixels are the PNG writer's at the window's scale (view/png_writer.h).
#pragma once

#include <cstdint>
#include <string>

#include "view/plot_page.h"
#include "view/plot_stream.h"

// Shows the drawing of PLOT ("-" for standard input) on the page (the sheet OUT would
// have) until the window is closed or a key ends it: 0, or 1 with one line on standard
// error where no window can be shown. Saved PNGs take png_dpi.
int show_plot_window(const PlotDrawing& drawing, const PlotPage& page, const std::string& plot, double png_dpi);

// The program's own writer of OUT, in the format of OUT's extension (.pdf, .svg, .png),
// whole or not at all; false with the reason told on standard error.
bool plot_view_write(const PlotDrawing& drawing, const PlotPage& page, double png_dpi, const std::string& out);

// The window's icon, RGB row by row (made at build time by app/tools/make_icons.cpp).
struct WindowViewIcon {
    int size;            // pixels a side
    const uint8_t* rgb;  // size * size * 3 bytes
};
extern const WindowViewIcon window_view_icon;
