// The strokes and the labels' strokes as cairo paths: round caps and joins like a pen's
// tip, clipped to the plot area. In a PDF, each label's text goes under the strokes once
// more, in white on the white sheet: invisible, but found by search and copied as text.
#include "view/cairo_writer.h"

#include <algorithm>
#include <cairo-pdf.h>
#include <cairo.h>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "view/label_text.h"
#include "view/plot_page.h"
#include "view/stroke_font.h"

namespace {

constexpr double points_per_mm = 72 / 25.4;

struct Sink {
    int fd;
    int error_number = 0;
};

cairo_status_t write_to_sink(void* closure, const unsigned char* data, unsigned int length)
{
    Sink& sink = *static_cast<Sink*>(closure);
    while (length > 0) {
        ssize_t written = write(sink.fd, data, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            sink.error_number = errno;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        data += written;
        length -= unsigned(written);
    }
    return CAIRO_STATUS_SUCCESS;
}

void stroke_path(cairo_t* cr, const PlotStroke& stroke)
{
    PenColour colour;
    pen_colour_of(stroke.pen, colour);
    cairo_set_source_rgb(cr, colour.r / 255.0, colour.g / 255.0, colour.b / 255.0);
    cairo_set_line_width(cr, stroke.width_mm * plotter_units_per_mm);
    cairo_move_to(cr, stroke.points[0].x, stroke.points[0].y);
    if (stroke.points.size() == 1) cairo_line_to(cr, stroke.points[0].x, stroke.points[0].y);
    for (size_t i = 1; i < stroke.points.size(); ++i) cairo_line_to(cr, stroke.points[i].x, stroke.points[i].y);
    cairo_stroke(cr);
}

// The sheet's device units per mm: points for a PDF, pixels for a PNG.
void draw(cairo_t* cr, const PlotDrawing& drawing, const PlotPage& page, double units_per_mm, bool text_layer)
{
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    const double scale = units_per_mm / plotter_units_per_mm;  // device units per plotter unit
    const double left = page.area_left_mm * units_per_mm;
    const double bottom = (page.height_mm - page.area_bottom_mm) * units_per_mm;

    if (text_layer && !drawing.labels.empty()) {
        cairo_save(cr);
        cairo_select_font_face(cr, "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_source_rgb(cr, 1, 1, 1);
        for (const PlotLabel& label : drawing.labels) {
            const std::string text = label_text_utf8(label.text);
            // Sized so that the text runs as long as the label's cells.
            cairo_set_font_size(cr, label.char_height * text_layer_size_per_height * scale);
            cairo_text_extents_t extents;
            cairo_text_extents(cr, text.c_str(), &extents);
            const double length = double(text.size()) * label.char_width * label_advance_per_width * scale;
            cairo_save(cr);
            cairo_translate(cr, left + label.origin.x * scale, bottom - label.origin.y * scale);
            if (extents.x_advance > 0) cairo_scale(cr, length / extents.x_advance, 1);
            cairo_move_to(cr, 0, 0);
            cairo_show_text(cr, text.c_str());
            cairo_restore(cr);
        }
        cairo_restore(cr);
    }

    cairo_save(cr);
    cairo_translate(cr, left, bottom);
    cairo_scale(cr, scale, -scale);
    const double margin = ink_margin_of(drawing);
    cairo_rectangle(cr, -margin, -margin, page.area_width + 2 * margin, page.area_height + 2 * margin);
    cairo_clip(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    std::vector<PlotStroke> ink;
    ink_strokes(drawing, ink);
    for (const PlotStroke& stroke : ink) stroke_path(cr, stroke);
    cairo_restore(cr);
}

bool cairo_failed(cairo_status_t status, const Sink& sink, std::string& error)
{
    if (status == CAIRO_STATUS_SUCCESS) return false;
    error = sink.error_number ? std::strerror(sink.error_number) : cairo_status_to_string(status);
    return true;
}

}  // namespace

bool write_plot_cairo(const PlotDrawing& drawing, CairoFormat format, double png_dpi, int fd, std::string& error)
{
    PlotPage page;
    plot_page_of(drawing, page);
    Sink sink{fd};
    if (format == CairoFormat::pdf) {
        cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(
            write_to_sink, &sink, page.width_mm * points_per_mm, page.height_mm * points_per_mm);
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, "HP-GL/2 plot");
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "intersect-plot-view");
        cairo_t* cr = cairo_create(surface);
        draw(cr, drawing, page, points_per_mm, true);
        cairo_status_t status = cairo_status(cr);
        cairo_destroy(cr);
        cairo_surface_finish(surface);
        if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
        cairo_surface_destroy(surface);
        return !cairo_failed(status, sink, error);
    }
    int width, height;
    plot_pixels_size(drawing, png_dpi, width, height);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    draw(cr, drawing, page, png_dpi / 25.4, false);
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_write_to_png_stream(surface, write_to_sink, &sink);
    cairo_surface_destroy(surface);
    return !cairo_failed(status, sink, error);
}

void plot_pixels_size(const PlotDrawing& drawing, double dpi, int& width, int& height)
{
    PlotPage page;
    plot_page_of(drawing, page);
    const double pixels_per_mm = dpi / 25.4;
    width = int(std::lround(page.width_mm * pixels_per_mm));
    height = int(std::lround(page.height_mm * pixels_per_mm));
}

bool draw_plot_pixels(const PlotDrawing& drawing, double dpi, int left, int top, int width, int height,
                      uint32_t* pixels)
{
    PlotPage page;
    plot_page_of(drawing, page);
    int sheet_width, sheet_height;
    plot_pixels_size(drawing, dpi, sheet_width, sheet_height);
    if (left < 0 || top < 0 || width < 1 || height < 1 || left + width > sheet_width || top + height > sheet_height)
        return false;
    // Drawn in bands of the sheet's whole width: where a surface's left or right edge cuts
    // a path, cairo's cut moves the antialiasing of the cut edges by a little, while a cut
    // at its top or bottom leaves every pixel as on the whole sheet.
    constexpr long band_pixels = long(1) << 22;
    const int band_rows = int(std::max<long>(1, std::min<long>(height, band_pixels / sheet_width)));
    std::vector<uint32_t> band(size_t(sheet_width) * size_t(band_rows));
    for (int row = 0; row < height; row += band_rows) {
        const int rows = std::min(band_rows, height - row);
        cairo_surface_t* surface = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(band.data()), CAIRO_FORMAT_RGB24, sheet_width, rows, sheet_width * 4);
        cairo_t* cr = cairo_create(surface);
        cairo_translate(cr, 0, -(top + row));
        draw(cr, drawing, page, dpi / 25.4, false);
        const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        if (!drawn) return false;
        for (int y = 0; y < rows; ++y)
            std::memcpy(pixels + size_t(row + y) * size_t(width), &band[size_t(y) * size_t(sheet_width) + size_t(left)],
                        size_t(width) * 4);
    }
    return true;
}
