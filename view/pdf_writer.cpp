// The PDF: catalogue, page tree, page, one content stream in plotter units, the text
// layer's font (Courier, one of the standard fonts every reader has, so nothing is
// embedded), the stream's length after it, the document's information, the cross-reference
// table and the trailer. Nothing is held but the offsets of the eight objects.
#include "view/pdf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "view/label_text.h"
#include "view/out_buffer.h"
#include "view/plot_ink.h"

namespace {

constexpr double points_per_mm = 72 / 25.4;
// Courier's characters all advance 0.6 of its size.
constexpr double courier_advance = 0.6;
// Subpaths stroked at once: the union of their ink is what separate strokes paint, and a
// reader is never handed a path of unbounded size.
constexpr int subpaths_per_stroke = 512;

enum Object { catalogue = 1, pages, page_object, contents, font, contents_length, information, object_count };

struct PdfWriter {
    OutBuffer out;
    unsigned long long offsets[object_count];
};

void begin_object(PdfWriter& pdf, int number)
{
    pdf.offsets[number] = pdf.out.offset;
    char text[32];
    std::snprintf(text, sizeof text, "%d 0 obj\n", number);
    out_put(pdf.out, text);
}

// A number to ten decimals, for the page's size and the plotter unit in points.
void put_fine_number(OutBuffer& out, double value)
{
    char text[48];
    int length = std::snprintf(text, sizeof text, "%.10f", value);
    while (length > 1 && text[length - 1] == '0') --length;
    if (text[length - 1] == '.') --length;
    out_put(out, std::string_view(text, size_t(length)));
}

void put_text_string(OutBuffer& out, std::string_view text)
{
    out_put(out, '(');
    for (const char byte : text) {
        const char c = label_text_char(byte);
        if (c == '(' || c == ')' || c == '\\') out_put(out, '\\');
        out_put(out, c);
    }
    out_put(out, ')');
}

// The text layer in plotter units: each label in its cells, rendering mode 3 (neither
// filled nor stroked).
void put_text_layer(OutBuffer& out, const PlotDrawing& drawing, const PlotPage& page, const InkBox& box)
{
    const double largest = 2 * (page.width_mm + page.height_mm) * plotter_units_per_mm;
    bool begun = false;
    for (const PlotLabel& plot_label : drawing.labels) {
        const PlotLabelStyle& label = label_style(drawing, plot_label);
        const std::string_view text = label_text(drawing, plot_label);
        if (!std::isfinite(label.char_width) || !std::isfinite(label.char_height) ||
            !std::isfinite(plot_label.origin.x) || !std::isfinite(plot_label.origin.y))
            continue;
        // A label off the sheet, of no size or of a size beyond any sheet has no text to find.
        const double size = label.char_height * text_layer_size_per_height;
        if (text.empty() || size <= 0 || size > largest || plot_label.origin.x < box.left ||
            plot_label.origin.x > box.right || plot_label.origin.y < box.bottom || plot_label.origin.y > box.top)
            continue;
        // Along the label's base line, as DI turns it, or down its cells for DV; Courier's
        // width fitted to the label's cells (within what readers take).
        const bool down = label.vertical;
        const PlotterPoint at = down ? vertical_text_start(label, plot_label.origin) : plot_label.origin;
        const double run = down ? label.rise : label.run, rise = down ? -label.run : label.rise;
        const double scaling =
            std::clamp((down ? 100 * vertical_text_advance(label) : 100 * label.char_width * label_advance_per_width) /
                           (courier_advance * size),
                       1.0, 10000.0);
        if (!begun) out_put(out, "BT\n3 Tr\n");
        begun = true;
        out_put(out, "/F1 ");
        out_number(out, size);
        out_put(out, " Tf ");
        out_number(out, scaling);
        out_put(out, " Tz ");
        if (run == 1 && rise == 0) {
            out_put(out, "1 0 0 1 ");
        } else {
            for (const double m : {run, rise, -rise, run}) {
                put_fine_number(out, m);
                out_put(out, ' ');
            }
        }
        out_number(out, at.x);
        out_put(out, ' ');
        out_number(out, at.y);
        out_put(out, " Tm ");
        put_text_string(out, text);
        out_put(out, " Tj\n");
    }
    if (begun) out_put(out, "ET\n");
}

void put_colour(OutBuffer& out, int pen, int32_t rgb)
{
    PenColour colour;
    ink_colour_of(pen, rgb, colour);
    char text[48];
    std::snprintf(text, sizeof text, "%.4g %.4g %.4g RG\n", colour.r / 255.0, colour.g / 255.0, colour.b / 255.0);
    out_put(out, text);
}

// The fills under the strokes: each as one path, filled by its rule, or its hatch lines.
void put_fills(OutBuffer& out, const PlotDrawing& drawing, const PlotPage& page, const InkBox& box)
{
    FillInk ink;
    for (const PlotFill& fill : drawing.fills) {
        fill_ink_of(fill, box, page, ink);
        if (ink.rings.empty() || (!ink.solid && (ink.hatch.empty() || !(ink.width > 0)))) continue;
        char text[64];
        std::snprintf(text, sizeof text, ink.solid ? "%.4g %.4g %.4g rg\n" : "%.4g %.4g %.4g RG\n",
                      ink.colour.r / 255.0, ink.colour.g / 255.0, ink.colour.b / 255.0);
        out_put(out, text);
        if (ink.solid) {
            for (const auto& ring : ink.rings)
                for (size_t i = 0; i < ring.size(); ++i) {
                    out_number(out, ring[i].x);
                    out_put(out, ' ');
                    out_number(out, ring[i].y);
                    out_put(out, i ? " l\n" : " m\n");
                }
            out_put(out, ink.nonzero ? "f\n" : "f*\n");
        } else {
            out_number(out, ink.width);
            out_put(out, " w\n");
            for (size_t i = 0; i + 1 < ink.hatch.size(); i += 2) {
                out_number(out, ink.hatch[i].x);
                out_put(out, ' ');
                out_number(out, ink.hatch[i].y);
                out_put(out, " m ");
                out_number(out, ink.hatch[i + 1].x);
                out_put(out, ' ');
                out_number(out, ink.hatch[i + 1].y);
                out_put(out, " l\n");
            }
            out_put(out, "S\n");
        }
    }
}

void put_contents(OutBuffer& out, const PlotDrawing& drawing, const PlotPage& page)
{
    const double scale = points_per_mm / plotter_units_per_mm;
    out_put(out, "q\n");
    put_fine_number(out, scale);
    out_put(out, " 0 0 ");
    put_fine_number(out, scale);
    out_put(out, ' ');
    put_fine_number(out, page.area_left_mm * points_per_mm);
    out_put(out, ' ');
    put_fine_number(out, page.area_bottom_mm * points_per_mm);
    out_put(out, " cm\n");

    InkBox box;
    ink_box_of(drawing, page, box);
    InkWalk walk;
    ink_walk_start(drawing, page, box, walk);
    put_text_layer(out, drawing, page, walk.box);

    const double margin = ink_margin_of(drawing, page);
    out_number(out, -margin);
    out_put(out, ' ');
    out_number(out, -margin);
    out_put(out, ' ');
    out_number(out, page.area_width + 2 * margin);
    out_put(out, ' ');
    out_number(out, page.area_height + 2 * margin);
    out_put(out, " re W n\n1 J 1 j\n");
    put_fills(out, drawing, page, walk.box);

    InkPiece piece;
    int pen = -1;
    int32_t rgb = no_rgb;
    double width = -1;
    int subpaths = 0;
    while (next_ink_piece(walk, piece)) {
        if (piece.width <= 0) continue;  // no ink, as in the other writers (a PDF's 0 is the thinnest line)
        const bool new_colour = piece.pen != pen || piece.rgb != rgb;
        if (subpaths > 0 && (new_colour || piece.width != width || subpaths == subpaths_per_stroke)) {
            out_put(out, "S\n");
            subpaths = 0;
        }
        if (new_colour) put_colour(out, pen = piece.pen, rgb = piece.rgb);
        if (piece.width != width) {
            out_number(out, width = piece.width);
            out_put(out, " w\n");
        }
        out_number(out, piece.points[0].x);
        out_put(out, ' ');
        out_number(out, piece.points[0].y);
        out_put(out, " m");
        // One point alone: a subpath of no length, which round caps paint as a dot.
        for (size_t i = piece.count == 1 ? 0 : 1; i < piece.count; ++i) {
            out_put(out, ' ');
            out_number(out, piece.points[i].x);
            out_put(out, ' ');
            out_number(out, piece.points[i].y);
            out_put(out, " l");
        }
        out_put(out, '\n');
        ++subpaths;
    }
    if (subpaths > 0) out_put(out, "S\n");
    out_put(out, "Q\n");
}

}  // namespace

bool write_plot_pdf(const PlotDrawing& drawing, const PlotPage& page, int fd, std::string& error)
{
    auto pdf = std::make_unique<PdfWriter>();
    OutBuffer& out = pdf->out;
    out_buffer_start(fd, nullptr, out);
    out_put(out, "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    begin_object(*pdf, catalogue);
    out_put(out, "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    begin_object(*pdf, pages);
    out_put(out, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n");
    begin_object(*pdf, page_object);
    out_put(out, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ");
    put_fine_number(out, page.width_mm * points_per_mm);
    out_put(out, ' ');
    put_fine_number(out, page.height_mm * points_per_mm);
    out_put(out, "] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>\nendobj\n");
    begin_object(*pdf, contents);
    out_put(out, "<< /Length 6 0 R >>\nstream\n");
    const unsigned long long stream_start = out.offset;
    put_contents(out, drawing, page);
    const unsigned long long stream_length = out.offset - stream_start;
    out_put(out, "endstream\nendobj\n");
    begin_object(*pdf, font);
    out_put(out, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>\nendobj\n");
    begin_object(*pdf, contents_length);
    char text[128];
    std::snprintf(text, sizeof text, "%llu\nendobj\n", stream_length);
    out_put(out, text);
    begin_object(*pdf, information);
    out_put(out, "<< /Title (HP-GL/2 plot) /Creator (intersect-plot-view) >>\nendobj\n");
    const unsigned long long xref = out.offset;
    std::snprintf(text, sizeof text, "xref\n0 %d\n0000000000 65535 f \n", int(object_count));
    out_put(out, text);
    for (int number = 1; number < object_count; ++number) {
        std::snprintf(text, sizeof text, "%010llu 00000 n \n", pdf->offsets[number]);
        out_put(out, text);
    }
    std::snprintf(text, sizeof text, "trailer\n<< /Size %d /Root 1 0 R /Info 7 0 R >>\nstartxref\n%llu\n%%%%EOF\n",
                  int(object_count), xref);
    out_put(out, text);
    out_flush(out);
    if (out.error_number) error = std::strerror(out.error_number);
    return out.error_number == 0;
}
