// The strokes and the labels' strokes as cairo paths: round caps and joins like a pen's
// tip, clipped to the plot area. In a PDF, each label's text goes under the strokes once
// more, in white on the white sheet: invisible, but found by search and copied as text.
#include "view/cairo_writer.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "platform/system/write_all.h"
#include "view/label_text.h"
#include "view/plot_page.h"
#include "view/stroke_font.h"

namespace {

constexpr double points_per_mm = 72 / 25.4;

// Where cairo's bytes go: the descriptor, and for a PNG the pHYs chunk to insert after
// the header chunk (cairo writes none).
struct Sink {
    int fd;
    int error_number = 0;
    size_t written = 0;
    const uint8_t* insert = nullptr;
    size_t insert_size = 0;
    size_t insert_at = 0;
};

bool sink_write(Sink& sink, const unsigned char* data, size_t length)
{
    const int failed = runtime_write_all(sink.fd, data, length);
    if (failed) sink.error_number = failed == runtime_took_nothing ? ENOSPC : failed;
    sink.written += length;
    return failed == 0;
}

cairo_status_t write_to_sink(void* closure, const unsigned char* data, unsigned int length)
{
    Sink& sink = *static_cast<Sink*>(closure);
    if (sink.insert && sink.written + length > sink.insert_at) {
        const size_t before = sink.insert_at - sink.written;
        const uint8_t* insert = sink.insert;
        sink.insert = nullptr;
        if (!sink_write(sink, data, before) || !sink_write(sink, insert, sink.insert_size))
            return CAIRO_STATUS_WRITE_ERROR;
        data += before;
        length -= unsigned(before);
    }
    return sink_write(sink, data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// A PNG's 8-byte signature and its IHDR chunk: the pHYs chunk goes right after them.
constexpr size_t png_header_size = 8 + 4 + 4 + 13 + 4;
constexpr size_t png_phys_chunk_size = 4 + 4 + 9 + 4;

void put_big_endian(uint32_t value, uint8_t* at)
{
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (24 - 8 * i));
}

uint32_t png_crc(const uint8_t* bytes, size_t count)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

// The PNG chunk that tells other programs the image's resolution, in pixels per metre.
void png_phys_chunk(double dpi, uint8_t (&chunk)[png_phys_chunk_size])
{
    const uint32_t per_metre = uint32_t(std::lround(dpi / 0.0254));
    put_big_endian(9, chunk);
    std::memcpy(chunk + 4, "pHYs", 4);
    put_big_endian(per_metre, chunk + 8);
    put_big_endian(per_metre, chunk + 12);
    chunk[16] = 1;  // the unit is the metre
    put_big_endian(png_crc(chunk + 4, 4 + 9), chunk + 17);
}

void stroke_path(cairo_t* cr, const PlotStroke& stroke)
{
    PenColour colour;
    pen_colour_of(stroke.pen, colour);
    cairo_set_source_rgb(cr, colour.r / 255.0, colour.g / 255.0, colour.b / 255.0);
    // In plotter units, as the caller's transform is in force: 0.35 mm at 40 units per mm gives
    // 14.
    cairo_set_line_width(cr, stroke.width_mm * plotter_units_per_mm);
    cairo_move_to(cr, stroke.points[0].x, stroke.points[0].y);
    // A lone move_to would leave no ink. A line of no length, with the round caps set in draw,
    // gives a dot as wide as the pen.
    if (stroke.points.size() == 1) cairo_line_to(cr, stroke.points[0].x, stroke.points[0].y);
    for (size_t i = 1; i < stroke.points.size(); ++i) cairo_line_to(cr, stroke.points[i].x, stroke.points[i].y);
    cairo_stroke(cr);
}

// The sheet's device units per mm: points for a PDF, pixels for a PNG.
void draw(cairo_t* cr, const PlotDrawing& drawing, const PlotPage& page, double units_per_mm, bool text_layer)
{
    // A new RGB24 image is black, so the sheet is painted before anything else.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    const double scale = units_per_mm / plotter_units_per_mm;  // device units per plotter unit
    const double left = page.area_left_mm * units_per_mm;
    // Cairo counts y downwards from the top edge: an area 6.125 mm above the lower edge of a 210
    // mm sheet has its bottom at 203.875 mm.
    const double bottom = (page.height_mm - page.area_bottom_mm) * units_per_mm;

    // This must come before the strokes, or the white letters would cover ink.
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
            // For example, 30 characters in cells of 54 units run 1620 units, about 114.8 points
            // in a PDF.
            const double length = double(text.size()) * label.char_width * label_advance_per_width * scale;
            cairo_save(cr);
            // Placed by hand in device units, since under the flipped y axis used for the strokes
            // the letters would stand upside down.
            cairo_translate(cr, left + label.origin.x * scale, bottom - label.origin.y * scale);
            // Stretches the font's own advance to the label's length; text without an advance is
            // left alone, as it would divide by zero.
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
    // Widens the clip so that a line along the area's edge keeps its outer half.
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
    // The errno text goes first because it names the cause, where cairo only reports that writing
    // failed.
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
    const double pixels_per_mm = png_dpi / 25.4;
    const int width = int(std::lround(page.width_mm * pixels_per_mm));
    const int height = int(std::lround(page.height_mm * pixels_per_mm));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    draw(cr, drawing, page, pixels_per_mm, false);
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    uint8_t phys[png_phys_chunk_size];
    png_phys_chunk(png_dpi, phys);
    sink.insert = phys;
    sink.insert_size = sizeof phys;
    sink.insert_at = png_header_size;
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_write_to_png_stream(surface, write_to_sink, &sink);
    cairo_surface_destroy(surface);
    return !cairo_failed(status, sink, error);
}
