// The ink, cut to the sheet already, as cairo paths in pixels: round caps and joins like a
// pen's tip, clipped to the plot area. The pieces of one pen and width that follow one
// another are stroked together, as one path of many subpaths: the same ink as stroke by
// stroke, for a fraction of the stroker's cost a stroke.
#include "view/cairo_writer.h"

#include <cairo.h>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "view/out_buffer.h"
#include "view/plot_ink.h"

namespace {

// Subpaths stroked at once; the path's memory stays bounded.
constexpr int subpaths_per_stroke = 512;

struct Sink {
    int fd;
    int error_number = 0;
};

cairo_status_t write_to_sink(void* closure, const unsigned char* data, unsigned int length)
{
    Sink& sink = *static_cast<Sink*>(closure);
    if (write_all(sink.fd, std::string_view(reinterpret_cast<const char*>(data), length))) return CAIRO_STATUS_SUCCESS;
    sink.error_number = errno;
    return CAIRO_STATUS_WRITE_ERROR;
}

void draw(cairo_t* cr, const PlotDrawing& drawing, const PlotPage& page, double pixels_per_mm)
{
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    const double scale = pixels_per_mm / plotter_units_per_mm;  // pixels per plotter unit
    const double left = page.area_left_mm * pixels_per_mm;
    const double bottom = (page.height_mm - page.area_bottom_mm) * pixels_per_mm;

    // Pixels from plotter units, y turned downward; the cut keeps them within the sheet
    // and a pen's width of it, far inside cairo's fixed-point range at any dpi.
    const double margin = ink_margin_of(drawing, page);
    cairo_rectangle(cr, left - margin * scale, bottom - (page.area_height + margin) * scale,
                    (page.area_width + 2 * margin) * scale, (page.area_height + 2 * margin) * scale);
    cairo_clip(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);

    InkWalk walk;
    ink_walk_start(drawing, page, walk);
    InkPiece piece;
    int pen = -1;
    double width = -1;
    int subpaths = 0;
    while (next_ink_piece(walk, piece)) {
        if (piece.width <= 0) continue;  // no ink
        if (subpaths > 0 && (piece.pen != pen || piece.width != width || subpaths == subpaths_per_stroke)) {
            cairo_stroke(cr);
            subpaths = 0;
        }
        if (piece.pen != pen) {
            PenColour colour;
            pen_colour_of(pen = piece.pen, colour);
            cairo_set_source_rgb(cr, colour.r / 255.0, colour.g / 255.0, colour.b / 255.0);
        }
        if (piece.width != width) cairo_set_line_width(cr, (width = piece.width) * scale);
        cairo_move_to(cr, left + piece.points[0].x * scale, bottom - piece.points[0].y * scale);
        // One point alone: round caps make a dot of a subpath of no length.
        for (size_t i = piece.count == 1 ? 0 : 1; i < piece.count; ++i)
            cairo_line_to(cr, left + piece.points[i].x * scale, bottom - piece.points[i].y * scale);
        ++subpaths;
    }
    if (subpaths > 0) cairo_stroke(cr);
}

}  // namespace

bool write_plot_png(const PlotDrawing& drawing, const PlotPage& page, double dpi, int fd, std::string& error)
{
    Sink sink{fd};
    const double pixels_per_mm = dpi / 25.4;
    const int width = int(std::lround(page.width_mm * pixels_per_mm));
    const int height = int(std::lround(page.height_mm * pixels_per_mm));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    draw(cr, drawing, page, pixels_per_mm);
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_write_to_png_stream(surface, write_to_sink, &sink);
    cairo_surface_destroy(surface);
    if (status == CAIRO_STATUS_SUCCESS) return true;
    error = sink.error_number ? std::strerror(sink.error_number) : cairo_status_to_string(status);
    return false;
}
