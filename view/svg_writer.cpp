// The SVG document: the sheet in plotter units (viewBox), white paper, the plot area's
// clip, the strokes with the plot's y axis turned upward, then the text layer.
#include "view/svg_writer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "view/label_text.h"
#include "view/out_buffer.h"
#include "view/plot_ink.h"

namespace {

// Writes a drawing as one SVG text through an OutBuffer, which leads either to a file descriptor
// or into a string. The order of output is the order of painting: white sheet, fills, strokes,
// then the invisible labels on top. Fills and strokes keep the plot's own coordinates and leave
// the turning to their group's transform, while the labels are placed in sheet coordinates.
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
        // The point is written twice: a line of no length with the group's round caps paints a
        // dot, where a lone point would paint nothing.
        out_put(out, ' ');
        out_number(out, piece.points[0].x);
        out_put(out, ',');
        out_number(out, piece.points[0].y);
    }
    out_put(out, "\"/>\n");
}

// The fills under the strokes: each as one path, solid by its rule or its hatch lines.
void put_fills(OutBuffer& out, const PlotDrawing& drawing, const PlotPage& page, const InkBox& box)
{
    FillInk ink;
    for (const PlotFill& fill : drawing.fills) {
        fill_ink_of(fill, box, page, ink);
        if (ink.rings.empty()) continue;
        // Room for '#', six digits and the closing zero: 255, 128, 0 gives "#FF8000".
        char colour[8];
        std::snprintf(colour, sizeof colour, "#%02X%02X%02X", ink.colour.r, ink.colour.g, ink.colour.b);
        if (ink.solid) {
            out_put(out, "<path stroke=\"none\" fill=\"");
            out_put(out, colour);
            out_put(out, ink.nonzero ? "\" fill-rule=\"nonzero\" d=\"" : "\" fill-rule=\"evenodd\" d=\"");
            // The rings share one path so that the fill rule sees them together: under evenodd an
            // inner ring leaves a hole, which separate paths would paint over.
            for (const auto& ring : ink.rings) {
                for (size_t i = 0; i < ring.size(); ++i) {
                    out_put(out, i ? " L" : "M");
                    out_number(out, ring[i].x);
                    out_put(out, ' ');
                    out_number(out, ring[i].y);
                }
                out_put(out, "Z");
            }
        } else {
            // Tested before the tag is opened, so a skipped fill leaves no half-written element.
            // The negated comparison also turns away a NaN width.
            if (ink.hatch.empty() || !(ink.width > 0)) continue;
            out_put(out, "<path stroke=\"");
            out_put(out, colour);
            out_put(out, "\" stroke-width=\"");
            out_number(out, ink.width);
            out_put(out, "\" d=\"");
            // Two points make one line, with its own M and L. Five points give lines at i = 0 and
            // 2, and the odd last point is dropped.
            for (size_t i = 0; i + 1 < ink.hatch.size(); i += 2) {
                out_put(out, i ? " M" : "M");
                out_number(out, ink.hatch[i].x);
                out_put(out, ' ');
                out_number(out, ink.hatch[i].y);
                out_put(out, " L");
                out_number(out, ink.hatch[i + 1].x);
                out_put(out, ' ');
                out_number(out, ink.hatch[i + 1].y);
            }
        }
        out_put(out, "\"/>\n");
    }
}

// Escapes what label_text_char returns, not the raw character, so a mark that comes out of that
// mapping is covered too. A bare '<' would open a tag and break the document.
void put_escaped(OutBuffer& out, std::string_view text)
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
    // SVG measures y from the top edge: on a sheet 297 mm high with the area 10 mm above the
    // bottom, y = 0 lies 287 mm down.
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
    // The clip is in the plot's coordinates, as the group that uses it is transformed. It grows by
    // the margin on both sides: width 1000 and margin 20 run from -20 to 1020, so 1040 wide.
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
    // The box must be filled first, as both the walk and the fills take it.
    ink_box_of(drawing, page, box);
    InkWalk walk;
    ink_walk_start(drawing, page, box, walk);
    put_fills(out, drawing, page, box);
    InkPiece piece;
    int colour_pen = -1;
    int32_t colour_rgb = no_rgb;
    char colour[8] = "";
    while (next_ink_piece(walk, piece)) {
        if (piece.pen != colour_pen || piece.rgb != colour_rgb) {
            colour_pen = piece.pen;
            colour_rgb = piece.rgb;
            // Copies exactly eight bytes, so the text must be seven characters and its closing
            // zero. It is looked up again only when pen or rgb changes.
            std::memcpy(colour, ink_colour_hex(piece.pen, piece.rgb).c_str(), sizeof colour);
        }
        put_piece(out, piece, colour);
    }
    out_put(out, "</g>\n");
    // The stroke group is closed by now: inside it, scale(1,-1) would mirror the text and the clip
    // could cut it.
    if (!drawing.labels.empty()) {
        // The text layer: each label once more as text, invisible, fitted to the label's cells.
        out_put(out, "<g font-family=\"monospace\" fill-opacity=\"0\" xml:space=\"preserve\">\n");
        for (const PlotLabel& plot_label : drawing.labels) {
            const PlotLabelStyle& label = label_style(drawing, plot_label);
            const std::string_view text = label_text(drawing, plot_label);
            // Along the label's base line, as DI turns it, or down its cells for DV.
            const bool down = label.vertical;
            const PlotterPoint at = down ? vertical_text_start(label, plot_label.origin) : plot_label.origin;
            // For a vertical label the direction turns a quarter clockwise: run 1, rise 0 becomes
            // run 0, rise -1, straight down.
            const double run = down ? label.rise : label.run, rise = down ? -label.run : label.rise;
            out_put(out, "<text x=\"");
            out_number(out, left + at.x);
            out_put(out, "\" y=\"");
            out_number(out, top - at.y);
            out_put(out, "\" font-size=\"");
            out_number(out, label.char_height * text_layer_size_per_height);
            out_put(out, "\" textLength=\"");
            // Counts characters before escaping: '&' takes one cell, though it is written as five
            // characters.
            out_number(out, down ? double(text.size()) * vertical_text_advance(label)
                                 : double(text.size()) * label.char_width * label_advance_per_width);
            out_put(out, "\" lengthAdjust=\"spacingAndGlyphs\"");
            if (rise != 0 || run != 1) {
                // The SVG's y runs down.
                out_put(out, " transform=\"rotate(");
                // Positive SVG angles turn clockwise, the plot's counterclockwise: run 0, rise 1
                // is 90 degrees and is written as -90, about the text's own start.
                out_number(out, -std::atan2(rise, run) * 180 / 3.14159265358979323846);
                out_put(out, ' ');
                out_number(out, left + at.x);
                out_put(out, ' ');
                out_number(out, top - at.y);
                out_put(out, ")\"");
            }
            out_put(out, ">");
            put_escaped(out, text);
            out_put(out, "</text>\n");
        }
        out_put(out, "</g>\n");
    }
    out_put(out, "</svg>\n");
    // Callers read error_number only after this, so that a failure in the last write counts too.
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

// Chooses the page from the drawing itself and reports no error.
void write_plot_svg(const PlotDrawing& drawing, std::string& svg)
{
    PlotPage page;
    plot_page_of(drawing, page);
    auto out = std::make_unique<OutBuffer>();
    out_buffer_start(-1, &svg, *out);
    write_svg(drawing, page, *out);
}
