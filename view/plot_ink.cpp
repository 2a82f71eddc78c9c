// The cut to the sheet: Cohen-Sutherland in plotter units, each moved end put exactly on
// the edge it crosses, the other coordinate taken along the segment's slope.
#include "view/plot_ink.h"

#include <cmath>

namespace {

enum : unsigned { left_of = 1, right_of = 2, below = 4, above = 8 };

unsigned region_of(PlotterPoint p, const InkBox& box)
{
    unsigned code = 0;
    if (p.x < box.left) code |= left_of;
    if (p.x > box.right) code |= right_of;
    if (p.y < box.bottom) code |= below;
    if (p.y > box.top) code |= above;
    return code;
}

bool finite(PlotterPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool inside(PlotterPoint p, const InkBox& box) { return finite(p) && region_of(p, box) == 0; }

// Moves the end `moved` of the segment from `fixed` onto the edge its code names first.
void move_onto_edge(PlotterPoint fixed, unsigned code, const InkBox& box, PlotterPoint& moved)
{
    if (code & (left_of | right_of)) {
        const double x = code & left_of ? box.left : box.right;
        moved.y = fixed.y + (x - fixed.x) * ((moved.y - fixed.y) / (moved.x - fixed.x));
        moved.x = x;
    } else {
        const double y = code & below ? box.bottom : box.top;
        moved.x = fixed.x + (y - fixed.y) * ((moved.x - fixed.x) / (moved.y - fixed.y));
        moved.y = y;
    }
}

// The segment's part inside the box; false when none is, or a coordinate is not finite.
bool cut_segment(const InkBox& box, PlotterPoint& a, PlotterPoint& b)
{
    // Each pass puts one end on an edge; four passes an end reach any corner.
    for (int pass = 0; pass < 8; ++pass) {
        if (!finite(a) || !finite(b)) return false;
        const unsigned code_a = region_of(a, box), code_b = region_of(b, box);
        if ((code_a | code_b) == 0) return true;
        if (code_a & code_b) return false;
        if (code_a)
            move_onto_edge(b, code_a, box, a);
        else
            move_onto_edge(a, code_b, box, b);
    }
    return false;
}

}  // namespace

void ink_box_of(const PlotDrawing& drawing, const PlotPage& page, InkBox& box)
{
    const double beyond = std::ceil(2 * ink_margin_of(drawing, page));
    box.left = -std::ceil(page.area_left_mm * plotter_units_per_mm) - beyond;
    box.bottom = -std::ceil(page.area_bottom_mm * plotter_units_per_mm) - beyond;
    box.right = std::ceil((page.width_mm - page.area_left_mm) * plotter_units_per_mm) + beyond;
    box.top = std::ceil((page.height_mm - page.area_bottom_mm) * plotter_units_per_mm) + beyond;
}

void polyline_cut_start(const PlotterPoint* points, size_t count, PolylineCut& cut)
{
    cut.points = points;
    cut.count = count;
    cut.at = 0;
}

bool next_cut_piece(PolylineCut& cut, const InkBox& box, const PlotterPoint*& points, size_t& count)
{
    if (cut.count == 1) {
        // One point alone: the pen touches the paper and leaves a dot.
        const bool visible = cut.at == 0 && inside(cut.points[0], box);
        cut.at = 1;
        points = cut.points;
        count = 1;
        return visible;
    }
    while (cut.at + 1 < cut.count) {
        const size_t first = cut.at;
        if (inside(cut.points[first], box) && inside(cut.points[first + 1], box)) {
            size_t last = first + 1;
            while (last + 1 < cut.count && inside(cut.points[last + 1], box)) ++last;
            cut.at = last;
            points = cut.points + first;
            count = last - first + 1;
            return true;
        }
        ++cut.at;
        cut.segment[0] = cut.points[first];
        cut.segment[1] = cut.points[first + 1];
        if (cut_segment(box, cut.segment[0], cut.segment[1])) {
            points = cut.segment;
            count = 2;
            return true;
        }
    }
    return false;
}

void ink_walk_start(const PlotDrawing& drawing, const PlotPage& page, InkWalk& walk)
{
    walk.drawing = &drawing;
    walk.page = &page;
    ink_box_of(drawing, page, walk.box);
    walk.stroke = 0;
    walk.label = 0;
    walk.in_glyph = false;
    polyline_cut_start(nullptr, 0, walk.cut);
    walk.pen = 0;
    walk.width = 0;
}

bool next_ink_piece(InkWalk& walk, InkPiece& piece)
{
    const PlotDrawing& drawing = *walk.drawing;
    for (;;) {
        if (next_cut_piece(walk.cut, walk.box, piece.points, piece.count)) {
            piece.pen = walk.pen;
            piece.width = walk.width;
            return true;
        }
        if (walk.stroke < drawing.strokes.size()) {
            const PlotStroke& stroke = drawing.strokes[walk.stroke++];
            walk.pen = stroke.pen;
            walk.width = ink_width_of(stroke.width_mm, *walk.page);
            polyline_cut_start(stroke.points.data(), stroke.points.size(), walk.cut);
            continue;
        }
        int count = 0;
        if (walk.in_glyph && next_glyph_stroke(walk.glyphs, walk.glyph, count)) {
            polyline_cut_start(walk.glyph, size_t(count), walk.cut);
            continue;
        }
        walk.in_glyph = false;
        if (walk.label == drawing.labels.size()) return false;
        const PlotLabel& label = drawing.labels[walk.label++];
        walk.pen = label.pen;
        walk.width = ink_width_of(label.width_mm, *walk.page);
        label_glyphs_start(label, walk.glyphs);
        walk.in_glyph = true;
    }
}
