// Labels in the stroke font: each character's glyph centred on the character's body, the
// first SI width of its cell, its capitals as high as the SI height.
#include "view/stroke_font.h"

namespace {

constexpr double font_cap_height = 21;  // from the capitals' top, y = -12, to the base line, y = 9
constexpr double font_base_line = 9;
constexpr double font_body_width = 16;  // the widest capitals' body, M's
constexpr int font_glyph_first = 32;

}  // namespace

void layout_label(const PlotLabel& label, std::vector<PlotStroke>& strokes)
{
    const double x_scale = label.char_width / font_body_width;
    const double y_scale = label.char_height / font_cap_height;
    const double advance = label.char_width * label_advance_per_width;
    for (size_t i = 0; i < label.text.size(); ++i) {
        int code = uint8_t(label.text[i]);
        if (code < font_glyph_first || code >= font_glyph_first + stroke_font_glyph_count) code = '?';
        const StrokeGlyph& glyph = stroke_font_glyphs[code - font_glyph_first];
        const double centre = (glyph.left + glyph.right) / 2.0;
        const double cell_x = label.origin.x + double(i) * advance + label.char_width / 2;
        bool lifted = true;
        for (int v = 0; v < glyph.count; ++v) {
            const StrokeVertex& vertex = stroke_font_vertices[glyph.first + v];
            if (vertex.x == stroke_font_pen_up) {
                lifted = true;
                continue;
            }
            PlotterPoint point{cell_x + (vertex.x - centre) * x_scale,
                               label.origin.y + (font_base_line - vertex.y) * y_scale};
            if (lifted) strokes.push_back(PlotStroke{label.pen, label.width_mm, {}, label.rgb, {}});
            strokes.back().points.push_back(point);
            lifted = false;
        }
    }
}

void ink_strokes(const PlotDrawing& drawing, std::vector<PlotStroke>& strokes)
{
    strokes = drawing.strokes;
    for (const PlotLabel& label : drawing.labels) layout_label(label, strokes);
}
