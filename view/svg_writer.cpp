// The SVG document: the sheet in plotter units (viewBox), white paper, the plot area's
// clip, the strokes with the plot's y axis turned upward, then the text layer.
#include "view/svg_writer.h"

#include <cstdio>

#include "view/label_text.h"
#include "view/plot_page.h"
#include "view/stroke_font.h"

namespace {

// A number as short as it stays exact to 1/100 plotter unit.
void append_number(double value, std::string& out)
{
    char text[32];
    // Two decimals guarantee a point, which stops the stripping of zeros: 100.00 becomes "100."
    // and then "100", and 12.50 becomes "12.5".
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string number(text);
    while (number.back() == '0') number.pop_back();
    if (number.back() == '.') number.pop_back();
    // A tiny negative such as -0.001 prints as "-0.00" and is stripped to "-0".
    if (number == "-0") number = "0";
    out += number;
}

void append_stroke(const PlotStroke& stroke, std::string& out)
{
    out += "<polyline stroke=\"" + pen_colour_hex(stroke.pen) + "\" stroke-width=\"";
    // The viewBox counts plotter units, so a 0.35 mm pen becomes a stroke width of 14.
    append_number(stroke.width_mm * plotter_units_per_mm, out);
    out += "\" points=\"";
    for (size_t i = 0; i < stroke.points.size(); ++i) {
        if (i) out += ' ';
        append_number(stroke.points[i].x, out);
        out += ',';
        append_number(stroke.points[i].y, out);
    }
    // One point alone: the pen touches the paper and leaves a dot.
    if (stroke.points.size() == 1) {
        // The point is written twice because a polyline needs two to make a line; the round caps
        // set on the enclosing group turn the zero-length line into a dot.
        out += ' ';
        append_number(stroke.points[0].x, out);
        out += ',';
        append_number(stroke.points[0].y, out);
    }
    out += "\"/>\n";
}

// Goes over the source text once, so the '&' of an entity it has just written is not escaped
// again.
void append_escaped(const std::string& text, std::string& out)
{
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
}

}  // namespace

// Replaces svg with a complete document. Strokes keep their plot coordinates, and the group around
// them shifts and flips them onto the sheet. The text layer stands outside that group, as its
// letters would otherwise be mirrored, so its positions are converted by hand.
void write_plot_svg(const PlotDrawing& drawing, std::string& svg)
{
    PlotPage page;
    plot_page_of(drawing, page);
    const double sheet_width = page.width_mm * plotter_units_per_mm;
    const double sheet_height = page.height_mm * plotter_units_per_mm;
    const double left = page.area_left_mm * plotter_units_per_mm;
    // SVG's y runs downward, so the plot's base line is measured from the sheet's top: in portrait
    // 11880 - 510 = 11370, with left at 245. A plot point (x, y) lands on (245 + x, 11370 - y).
    const double top = sheet_height - page.area_bottom_mm * plotter_units_per_mm;  // of the plot's y = 0

    svg.clear();
    svg +=
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"";
    append_number(page.width_mm, svg);
    svg += "mm\" height=\"";
    append_number(page.height_mm, svg);
    svg += "mm\" viewBox=\"0 0 ";
    append_number(sheet_width, svg);
    svg += ' ';
    append_number(sheet_height, svg);
    svg +=
        "\">\n<title>HP-GL/2 plot</title>\n<rect width=\"100%\" height=\"100%\" fill=\"#FFFFFF\"/>\n"
        "<clipPath id=\"plot-area\"><rect x=\"";
    // The clip applies in the group's own coordinates, so it starts at minus the margin instead of
    // at left and top. With a widest pen of 0.35 mm the margin is 7, and the portrait clip
    // measures 7924 by 10874.
    const double margin = ink_margin_of(drawing);
    append_number(-margin, svg);
    svg += "\" y=\"";
    append_number(-margin, svg);
    svg += "\" width=\"";
    append_number(page.area_width + 2 * margin, svg);
    svg += "\" height=\"";
    append_number(page.area_height + 2 * margin, svg);
    svg += "\"/></clipPath>\n<g transform=\"translate(";
    append_number(left, svg);
    svg += ',';
    append_number(top, svg);
    svg +=
        ") scale(1,-1)\" clip-path=\"url(#plot-area)\" fill=\"none\" stroke-linecap=\"round\" "
        "stroke-linejoin=\"round\">\n";
    std::vector<PlotStroke> ink;
    // The plot's own strokes come first and the label glyphs after them, so labels are painted on
    // top where they cross.
    ink_strokes(drawing, ink);
    for (const PlotStroke& stroke : ink) append_stroke(stroke, svg);
    svg += "</g>\n";
    // A drawing without labels gets no empty text group.
    if (!drawing.labels.empty()) {
        // The text layer: each label once more as text, invisible, fitted to the label's cells.
        svg += "<g font-family=\"monospace\" fill-opacity=\"0\" xml:space=\"preserve\">\n";
        for (const PlotLabel& label : drawing.labels) {
            svg += "<text x=\"";
            append_number(left + label.origin.x, svg);
            svg += "\" y=\"";
            // The same flip the stroke group does by its transform, worked out for the label's
            // base line.
            append_number(top - label.origin.y, svg);
            svg += "\" font-size=\"";
            // The default height of 108 units gives a font size of 108 / 0.73, written as 147.95.
            append_number(label.char_height * text_layer_size_per_height, svg);
            svg += "\" textLength=\"";
            // The cell count is in bytes, which matches the text because label_text_utf8 gives one
            // character per byte. The viewer stretches the text to this length, so it covers the
            // drawn label whatever monospaced font it picks.
            append_number(double(label.text.size()) * label.char_width * label_advance_per_width, svg);
            svg += "\" lengthAdjust=\"spacingAndGlyphs\">";
            // Bytes outside printable ASCII have become '?' before the escaping, which keeps the
            // document valid in its declared UTF-8.
            append_escaped(label_text_utf8(label.text), svg);
            svg += "</text>\n";
        }
        svg += "</g>\n";
    }
    svg += "</svg>\n";
}
