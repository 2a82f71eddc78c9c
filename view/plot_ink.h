// The ink that every writer draws: the drawing's strokes, then each label's glyph strokes,
// in the stream's order, each cut to the sheet before any writer sees it. The cut works in
// the stream's own plotter units on a box whose edges are whole units, so that a stroke
// drawn to a million units gives the same picture as the same stroke drawn to the sheet's
// edge, and no writer is handed a coordinate far off the sheet, whatever the stream says.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "view/plot_page.h"
#include "view/plot_stream.h"
#include "view/stroke_font.h"

// The box the ink is cut to, in plotter units from the plot's origin: the sheet, and the
// widest pen's width beyond it on every side, so that the round end at a cut lies off the
// sheet as well.
struct InkBox {
    double left, bottom, right, top;
};
void ink_box_of(const PlotDrawing& drawing, const PlotPage& page, InkBox& box);

// One polyline cut to the box, piece by piece: a run of points inside is handed on as it
// stands (no copy), a segment that crosses an edge as its part inside, ended on the edge.
struct PolylineCut {
    const PlotterPoint* points;
    size_t count;
    size_t at;  // the first point not yet handed on
    PlotterPoint segment[2];
};
void polyline_cut_start(const PlotterPoint* points, size_t count, PolylineCut& cut);
bool next_cut_piece(PolylineCut& cut, const InkBox& box, const PlotterPoint*& points, size_t& count);

// A piece of ink: a polyline (one point: a dot) in a pen and a width in plotter units.
struct InkPiece {
    int pen;
    double width;
    const PlotterPoint* points;
    size_t count;
    int32_t rgb;  // PC's colour, or no_rgb
};

// A line type's dashes laid along the cut pieces of one stroke, each dash a piece of its own;
// patterns shorter than dash_shortest_pattern are drawn solid, so that a segment across
// the sheet gives at most a few hundred dashes whatever LT says.
constexpr double dash_shortest_pattern = 20;  // plotter units, 0.5 mm
struct DashWalk {
    const std::vector<double>* dashes;  // null: solid
    size_t index;                       // the dash or gap being laid
    double left;                        // of it, in plotter units
    const PlotterPoint* points;
    size_t count, at;  // the cut piece and its segment being laid
    double along;      // on that segment, from its start
    PlotterPoint dash[2];
};

// The walk over a drawing's ink; it holds no more than one glyph stroke, whatever the
// drawing's size, a label's length or a character size.
struct InkWalk {
    const PlotDrawing* drawing;
    const PlotPage* page;
    InkBox box;
    size_t stroke;  // the drawing's stroke being cut, then
    size_t label;   // the label whose glyphs are being drawn
    bool in_glyph;
    LabelGlyphs glyphs;
    PlotterPoint glyph[glyph_stroke_points];
    PolylineCut cut;
    int pen;
    double width;
    int32_t rgb;
    DashWalk dash;
};
// The box as ink_box_of makes it (which reads every stroke's width: a writer that walks the
// ink more than once makes it once).
void ink_walk_start(const PlotDrawing& drawing, const PlotPage& page, const InkBox& box, InkWalk& walk);
bool next_ink_piece(InkWalk& walk, InkPiece& piece);

// A fill as the writers draw it: its rings cut to the box (each a closed polygon, a few
// points more than it had at most), its colour with FT10's shading mixed in, and for a
// hatched fill the hatch lines within the rings as segments (pairs of points). A hatching
// finer than the pen, or of more lines across the box than fill_most_hatch_lines (and than
// 64 more than fill_most_hatch_lines over the rings' points), is drawn solid.
constexpr int fill_most_hatch_lines = 4096;
struct FillInk {
    std::vector<std::vector<PlotterPoint>> rings;
    bool solid;
    std::vector<PlotterPoint> hatch;  // the hatch lines where not solid
    PenColour colour;
    double width;  // of the hatch lines, plotter units
    bool nonzero;
};
void fill_ink_of(const PlotFill& fill, const InkBox& box, const PlotPage& page, FillInk& ink);
// Whether a solid fill's ink covers the whole box, which hides every fill under it: its one
// ring runs along the box's edges alone (spikes out and back aside) once around.
bool fill_covers_box(const FillInk& ink, const InkBox& box);
// Where the rings cover the line y = level, by the fill's rule: pairs of x, left to right.
void polygon_spans(const std::vector<std::vector<PlotterPoint>>& rings, bool nonzero, double level,
                   std::vector<double>& spans);
// The same from the line's crossings with the rings' edges (x, and 1 for an edge upwards, -1
// downwards), in any order: sorts them.
void spans_of_crossings(std::vector<std::pair<double, int>>& crossings, bool nonzero, std::vector<double>& spans);
