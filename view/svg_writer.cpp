// The SVG document: the sheet in plotter units (viewBox), white paper, the plot area's
// clip, the strokes with the plot's y axis turned upward, then the text layer.
#include "view/svg_writer.h"

#include <cstring>
#include <memory>

#include "view/label_text.h"
#include "view/out_buffer.h"
#include "view/plot_ink.h"

namespace {

void put_piece(OutBuffer& out, const InkPiece& piece, const char* colour)
{
    out_put(out, "<polyline stroke=\"");
    out_put(out, colour);
    out_put(out, "\" stroke-width=\"");
    out_number(out, piece.width);
    out_put(out, "\" points=\"");
    for (size_t i = 0; i < piece.count; ++i) {
        if (i) out_put(out, ' ');
        out_number(out, piece.points[i].x);
        out_put(out, ',');
        out_number(out, piece.points[i].y);
    }
    // One point alone: the pen touches the paper and leaves a dot.
    if (piece.count == 1) {
        out_put(out, ' ');
        out_number(out, piece.points[0].x);
        out_put(out, ',');
        out_number(out, piece.points[0].y);
    }
    out_put(out, "\"/>\n");
}

void put_escaped(OutBuffer& out, const std::string& text)
{
    for (const char c : text) {
        switch (label_text_char(c)) {
        case '&': out_put(out, "&amp;"); break;
        case '<': out_put(out, "&lt;"); break;
        case '>': out_put(out, "&gt;"); break;
        case '"': out_put(out, "&quot;"); break;
        default: out_put(out, label_text_char(c));
        }
    }
}

void write_svg(const PlotDrawing& drawing, const PlotPage& page, OutBuffer& out)
{
    const double sheet_width = page.width_mm * plotter_units_per_mm;
    const double sheet_height = page.height_mm * plotter_units_per_mm;
    const double left = page.area_left_mm * plotter_units_per_mm;
    const double top = sheet_height - page.area_bottom_mm * plotter_units_per_mm;  // of the plot's y = 0

    out_put(out,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"");
    out_number(out, page.width_mm);
    out_put(out, "mm\" height=\"");
    out_number(out, page.height_mm);
    out_put(out, "mm\" viewBox=\"0 0 ");
    out_number(out, sheet_width);
    out_put(out, ' ');
    out_number(out, sheet_height);
    out_put(out,
            "\">\n<title>HP-GL/2 plot</title>\n<rect width=\"100%\" height=\"100%\" fill=\"#FFFFFF\"/>\n"
            "<clipPath id=\"plot-area\"><rect x=\"");
    const double margin = ink_margin_of(drawing, page);
    out_number(out, -margin);
    out_put(out, "\" y=\"");
    out_number(out, -margin);
    out_put(out, "\" width=\"");
    out_number(out, page.area_width + 2 * margin);
    out_put(out, "\" height=\"");
    out_number(out, page.area_height + 2 * margin);
    out_put(out, "\"/></clipPath>\n<g transform=\"translate(");
    out_number(out, left);
    out_put(out, ',');
    out_number(out, top);
    out_put(out,
            ") scale(1,-1)\" clip-path=\"url(#plot-area)\" fill=\"none\" stroke-linecap=\"round\" "
            "stroke-linejoin=\"round\">\n");
    InkBox box;
    ink_box_of(drawing, page, box);
    InkWalk walk;
    ink_walk_start(drawing, page, box, walk);
    InkPiece piece;
    int colour_pen = -1;
    char colour[8] = "";
    while (next_ink_piece(walk, piece)) {
        if (piece.pen != colour_pen) {
            colour_pen = piece.pen;
            std::memcpy(colour, pen_colour_hex(piece.pen).c_str(), sizeof colour);
        }
        put_piece(out, piece, colour);
    }
    out_put(out, "</g>\n");
    if (!drawing.labels.empty()) {
        // The text layer: each label once more as text, invisible, fitted to the label's cells.
        out_put(out, "<g font-family=\"monospace\" fill-opacity=\"0\" xml:space=\"preserve\">\n");
        for (const PlotLabel& label : drawing.labels) {
            out_put(out, "<text x=\"");
            out_number(out, left + label.origin.x);
            out_put(out, "\" y=\"");
            out_number(out, top - label.origin.y);
            out_put(out, "\" font-size=\"");
            out_number(out, label.char_height * text_layer_size_per_height);
            out_put(out, "\" textLength=\"");
            out_number(out, double(label.text.size()) * label.char_width * label_advance_per_width);
            out_put(out, "\" lengthAdjust=\"spacingAndGlyphs\">");
            put_escaped(out, label.text);
            out_put(out, "</text>\n");
        }
        out_put(out, "</g>\n");
    }
    out_put(out, "</svg>\n");
    out_flush(out);
}

}  // namespace

bool write_plot_svg(const PlotDrawing& drawing, const PlotPage& page, int fd, std::string& error)
{
    auto out = std::make_unique<OutBuffer>();
    out_buffer_start(fd, nullptr, *out);
    write_svg(drawing, page, *out);
    if (out->error_number) error = std::strerror(out->error_number);
    return out->error_number == 0;
}

void write_plot_svg(const PlotDrawing& drawing, std::string& svg)
{
    PlotPage page;
    plot_page_of(drawing, page);
    auto out = std::make_unique<OutBuffer>();
    out_buffer_start(-1, &svg, *out);
    write_svg(drawing, page, *out);
}
