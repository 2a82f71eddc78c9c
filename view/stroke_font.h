// The viewer's label font: the Hershey Roman simplex stroke font, one stroke width like a
// plotter's pen, laid out in fixed-pitch character cells as a plotter lays out its labels.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "view/plot_stream.h"

// Glyph coordinates in font units: x to the right, y downward; the capitals stand from
// y = -12 to the base line y = 9. A vertex with x = stroke_font_pen_up lifts the pen.
struct StrokeVertex {
    int8_t x, y;
};
struct StrokeGlyph {
    int8_t left, right;  // the glyph's edges
    int16_t first;       // its first vertex in stroke_font_vertices
    int16_t count;       // its number of vertices
};
constexpr int stroke_font_glyph_count = 95;  // the printable ASCII characters from the space on
constexpr int stroke_font_pen_up = -50;
extern const StrokeGlyph stroke_font_glyphs[stroke_font_glyph_count];
extern const StrokeVertex stroke_font_vertices[];

// A glyph stroke holds at most this many vertices (the font's longest has 34); a longer one
// would go on in a next stroke from its last point, which a round pen draws the same.
constexpr int glyph_stroke_points = 64;

// A label's glyph strokes one after the other, computed as they are asked for: nothing is
// held but the place in the label, whatever its length.
struct LabelGlyphs {
    const PlotLabelStyle* style;
    PlotterPoint origin;
    std::string_view text;
    size_t character;  // the character whose glyph is being drawn
    int vertex;        // the glyph's next vertex
    double x_scale, y_scale, advance;
};
void label_glyphs_start(const PlotDrawing& drawing, const PlotLabel& label, LabelGlyphs& glyphs);
// The next stroke of the label's glyphs, in plotter units (count points, at least one);
// false after the last. Characters outside printable ASCII are drawn as '?'.
bool next_glyph_stroke(LabelGlyphs& glyphs, PlotterPoint (&points)[glyph_stroke_points], int& count);

// The strokes that draw the label, each a polyline in the label's pen and width, held whole
// (for the tests and reports of small labels; the writers walk the glyphs instead).
void layout_label(const PlotDrawing& drawing, const PlotLabel& label, std::vector<std::vector<PlotterPoint>>& strokes);
