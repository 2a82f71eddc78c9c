// The ink that every writer draws: the drawing's strokes, then each label's glyph strokes,
// in the stream's order, each cut to the sheet before any writer sees it. The cut works in
// the stream's own plotter units on a box whose edges are whole units, so that a stroke
// drawn to a million units gives the same picture as the same stroke drawn to the sheet's
// edge, and no writer is handed a coordinate far off the sheet, whatever the stream says.
#pragma once

#include <cstddef>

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
};
void ink_walk_start(const PlotDrawing& drawing, const PlotPage& page, InkWalk& walk);
bool next_ink_piece(InkWalk& walk, InkPiece& piece);
