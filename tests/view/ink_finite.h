// Whether everything the writers are handed of a drawing is finite: each piece of ink's
// points and width, each fill's cut rings and hatch lines (the fuzzer's and the hostile
// tests' check that no NaN or infinity reaches a writer).
#pragma once

#include <cmath>

#include "view/plot_ink.h"
#include "view/plot_page.h"
#include "view/plot_stream.h"

inline bool ink_is_finite(const PlotDrawing& drawing, const PlotPage& page)
{
    auto finite = [](PlotterPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); };
    InkBox box;
    ink_box_of(drawing, page, box);
    InkWalk walk;
    ink_walk_start(drawing, page, box, walk);
    InkPiece piece;
    while (next_ink_piece(walk, piece)) {
        if (!std::isfinite(piece.width)) return false;
        for (size_t i = 0; i < piece.count; ++i)
            if (!finite(piece.points[i])) return false;
    }
    FillInk ink;
    for (const PlotFill& fill : drawing.fills) {
        fill_ink_of(fill, box, page, ink);
        for (const auto& ring : ink.rings)
            for (PlotterPoint p : ring)
                if (!finite(p)) return false;
        for (PlotterPoint p : ink.hatch)
            if (!finite(p)) return false;
    }
    return true;
}
