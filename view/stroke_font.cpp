// Labels in the stroke font: each character's glyph centred on the character's body, the
// first SI width of its cell, its capitals as high as the SI height.
#include "view/stroke_font.h"

namespace {

constexpr double font_cap_height = 21;  // from the capitals' top, y = -12, to the base line, y = 9
constexpr double font_base_line = 9;
constexpr double font_body_width = 16;  // the widest capitals' body, M's
constexpr int font_glyph_first = 32;

const StrokeGlyph& glyph_of(char c)
{
    int code = uint8_t(c);
    if (code < font_glyph_first || code >= font_glyph_first + stroke_font_glyph_count) code = '?';
    return stroke_font_glyphs[code - font_glyph_first];
}

}  // namespace

void label_glyphs_start(const PlotDrawing& drawing, const PlotLabel& plot_label, LabelGlyphs& glyphs)
{
    const PlotLabelStyle& label = label_style(drawing, plot_label);
    glyphs.style = &label;
    glyphs.origin = plot_label.origin;
    glyphs.text = label_text(drawing, plot_label);
    glyphs.character = 0;
    glyphs.vertex = 0;
    glyphs.x_scale = label.char_width / font_body_width;
    glyphs.y_scale = label.char_height / font_cap_height;
    // Each cell along the base line (run, rise), or below the one before for DV.
    glyphs.advance = label.vertical ? label.char_height * 2 * label.spacing
                                    : label.char_width * label_advance_per_width * label.spacing;
}

bool next_glyph_stroke(LabelGlyphs& glyphs, PlotterPoint (&points)[glyph_stroke_points], int& count)
{
    const PlotLabelStyle& label = *glyphs.style;
    count = 0;
    for (; glyphs.character < glyphs.text.size(); ++glyphs.character, glyphs.vertex = 0) {
        const StrokeGlyph& glyph = glyph_of(glyphs.text[glyphs.character]);
        const double centre = (glyph.left + glyph.right) / 2.0;
        const double step = double(glyphs.character) * glyphs.advance;
        const double cell_x = glyphs.origin.x + (label.vertical ? step * label.rise : step * label.run);
        const double cell_y = glyphs.origin.y + (label.vertical ? -step * label.run : step * label.rise);
        while (glyphs.vertex < glyph.count) {
            const StrokeVertex& vertex = stroke_font_vertices[glyph.first + glyphs.vertex];
            if (vertex.x == stroke_font_pen_up) {
                ++glyphs.vertex;
                if (count > 0) return true;
                continue;
            }
            if (count == glyph_stroke_points) {
                --glyphs.vertex;  // the next stroke goes on from the last point: see glyph_stroke_points
                return true;
            }
            // The glyph slanted by SL, then turned onto the base line.
            const double up = (font_base_line - vertex.y) * glyphs.y_scale;
            const double along = label.char_width / 2 + (vertex.x - centre) * glyphs.x_scale + up * label.slant;
            points[count++] = PlotterPoint{cell_x + along * label.run - up * label.rise,
                                           cell_y + along * label.rise + up * label.run};
            ++glyphs.vertex;
        }
        if (count > 0) {
            ++glyphs.character;
            glyphs.vertex = 0;
            return true;
        }
    }
    return false;
}

void layout_label(const PlotDrawing& drawing, const PlotLabel& label, std::vector<std::vector<PlotterPoint>>& strokes)
{
    LabelGlyphs glyphs;
    label_glyphs_start(drawing, label, glyphs);
    PlotterPoint points[glyph_stroke_points];
    int count;
    while (next_glyph_stroke(glyphs, points, count)) strokes.emplace_back(points, points + count);
}
