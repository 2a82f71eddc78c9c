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

// The strokes that draw the label, in plotter units, each a polyline in the label's pen and
// width. Characters outside printable ASCII are drawn as '?'.
void layout_label(const PlotLabel& label, std::vector<PlotStroke>& strokes);
// Every stroke that puts ink on the sheet, as every writer draws it: the drawing's own
// strokes, then each label's glyphs, in the stream's order.
void ink_strokes(const PlotDrawing& drawing, std::vector<PlotStroke>& strokes);
