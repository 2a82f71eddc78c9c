// The cut to the sheet: Cohen-Sutherland in plotter units, each moved end put exactly on
// the edge it crosses, the other coordinate taken along the segment's slope.
#include "view/plot_ink.h"

#include <algorithm>
#include <cmath>
#include <utility>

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

// The pattern's total length, 0 for a solid line.
double pattern_length(const std::vector<double>& dashes)
{
    double length = 0;
    for (double d : dashes) length += d;
    return length;
}

void dash_walk_start(const std::vector<double>& dashes, DashWalk& dash)
{
    dash.dashes = pattern_length(dashes) >= dash_shortest_pattern ? &dashes : nullptr;
    dash.index = 0;
    dash.left = dash.dashes ? dashes[0] : 0;
    dash.count = dash.at = 0;
    dash.along = 0;
}

// The next dash on the cut piece in dash.points, as a segment of two points (one dash over
// a corner comes as one segment a side of it); false when the piece is laid.
bool next_dash(DashWalk& dash, const PlotterPoint*& points, size_t& count)
{
    const std::vector<double>& dashes = *dash.dashes;
    while (dash.at + 1 < dash.count) {
        const PlotterPoint a = dash.points[dash.at], b = dash.points[dash.at + 1];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        const double rest = length - dash.along;
        const bool drawn = dash.index % 2 == 0;
        const double step = std::min(dash.left, rest);
        auto point_at = [&](double d) {
            const double t = length > 0 ? d / length : 0;
            return PlotterPoint{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
        };
        const PlotterPoint from = point_at(dash.along);
        dash.along += step;
        dash.left -= step;
        const PlotterPoint to = point_at(dash.along);
        if (dash.left <= 0) {
            dash.index = (dash.index + 1) % dashes.size();
            dash.left = dashes[dash.index];
        }
        if (dash.along >= length) {
            ++dash.at;
            dash.along = 0;
        }
        // A dash of no length (LT1's dots) is a dot.
        if (drawn && (step > 0 || dashes[dash.index == 0 ? dashes.size() - 1 : dash.index - 1] == 0)) {
            dash.dash[0] = from;
            dash.dash[1] = to;
            points = dash.dash;
            count = 2;
            return true;
        }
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

void ink_walk_start(const PlotDrawing& drawing, const PlotPage& page, const InkBox& box, InkWalk& walk)
{
    walk.drawing = &drawing;
    walk.page = &page;
    walk.box = box;
    walk.stroke = 0;
    walk.label = 0;
    walk.in_glyph = false;
    polyline_cut_start(nullptr, 0, walk.cut);
    walk.pen = 0;
    walk.width = 0;
    walk.rgb = no_rgb;
    walk.dash.dashes = nullptr;
}

bool next_ink_piece(InkWalk& walk, InkPiece& piece)
{
    const PlotDrawing& drawing = *walk.drawing;
    for (;;) {
        piece.pen = walk.pen;
        piece.width = walk.width;
        piece.rgb = walk.rgb;
        if (walk.dash.dashes && next_dash(walk.dash, piece.points, piece.count)) return true;
        if (next_cut_piece(walk.cut, walk.box, piece.points, piece.count)) {
            if (!walk.dash.dashes) return true;
            walk.dash.points = piece.points;
            walk.dash.count = piece.count;
            walk.dash.at = 0;
            walk.dash.along = 0;
            continue;
        }
        walk.dash.dashes = nullptr;
        if (walk.stroke < drawing.strokes.size()) {
            const PlotStroke& stroke = drawing.strokes[walk.stroke++];
            const PlotStrokeStyle& style = stroke_style(drawing, stroke);
            walk.pen = style.pen;
            walk.rgb = style.rgb;
            if (const std::vector<double>* dashes = stroke_dashes(drawing, stroke)) dash_walk_start(*dashes, walk.dash);
            walk.width = ink_width_of(style.width_mm, *walk.page);
            polyline_cut_start(drawing.points.data() + stroke.first, stroke.count, walk.cut);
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
        const PlotLabelStyle& style = label_style(drawing, label);
        // A label of sizes or a place beyond any number draws nothing a sheet could show.
        if (!std::isfinite(style.char_width) || !std::isfinite(style.char_height) || !std::isfinite(label.origin.x) ||
            !std::isfinite(label.origin.y))
            continue;
        walk.pen = style.pen;
        walk.rgb = style.rgb;
        walk.width = ink_width_of(style.width_mm, *walk.page);
        label_glyphs_start(drawing, label, walk.glyphs);
        walk.in_glyph = true;
    }
}

namespace {

// Sutherland-Hodgman: the ring cut by one edge of the box (side 0 to 3: left, right, bottom, top).
void cut_ring_by_side(const std::vector<PlotterPoint>& ring, int side, const InkBox& box,
                      std::vector<PlotterPoint>& out)
{
    out.clear();
    auto in = [&](PlotterPoint p) {
        switch (side) {
        case 0: return p.x >= box.left;
        case 1: return p.x <= box.right;
        case 2: return p.y >= box.bottom;
        default: return p.y <= box.top;
        }
    };
    auto crossing = [&](PlotterPoint a, PlotterPoint b) {
        if (side < 2) {
            const double x = side == 0 ? box.left : box.right;
            return PlotterPoint{x, a.y + (x - a.x) * ((b.y - a.y) / (b.x - a.x))};
        }
        const double y = side == 2 ? box.bottom : box.top;
        return PlotterPoint{a.x + (y - a.y) * ((b.x - a.x) / (b.y - a.y)), y};
    };
    for (size_t i = 0; i < ring.size(); ++i) {
        const PlotterPoint a = ring[i], b = ring[(i + 1) % ring.size()];
        if (in(b)) {
            if (!in(a)) out.push_back(crossing(a, b));
            out.push_back(b);
        } else if (in(a)) {
            out.push_back(crossing(a, b));
        }
    }
}

PlotterPoint turned(PlotterPoint p, double c, double s) { return {p.x * c - p.y * s, p.x * s + p.y * c}; }

// The hatch lines at angle degrees, spacing apart, within the rings; false when there would
// be more than fill_most_hatch_lines.
bool hatch_lines(const std::vector<std::vector<PlotterPoint>>& rings, bool nonzero, double angle, double spacing,
                 std::vector<PlotterPoint>& segments)
{
    const double radians = angle * 3.14159265358979323846 / 180;
    const double c = std::cos(radians), s = std::sin(radians);
    // The rings turned back by the angle, so that the lines run along x.
    std::vector<std::vector<PlotterPoint>> level_rings = rings;
    double low = INFINITY, high = -INFINITY;
    for (auto& ring : level_rings)
        for (PlotterPoint& p : ring) {
            p = turned(p, c, -s);
            low = std::min(low, p.y), high = std::max(high, p.y);
        }
    if (!(high >= low)) return true;
    const double first = std::ceil(low / spacing), last = std::floor(high / spacing);
    // Each line meets every edge: the lines are bounded so that the work stays a small
    // multiple of the fill's size.
    size_t edges = 0;
    for (const auto& ring : rings) edges += ring.size();
    const double most_lines =
        std::min<double>(fill_most_hatch_lines, 64 + double(fill_most_hatch_lines) / double(edges));
    if (last - first + 1 > most_lines) return false;
    std::vector<double> spans;
    for (double k = first; k <= last; ++k) {
        polygon_spans(level_rings, nonzero, k * spacing, spans);
        for (size_t i = 0; i + 1 < spans.size(); i += 2) {
            segments.push_back(turned({spans[i], k * spacing}, c, s));
            segments.push_back(turned({spans[i + 1], k * spacing}, c, s));
        }
    }
    return true;
}

}  // namespace

void polygon_spans(const std::vector<std::vector<PlotterPoint>>& rings, bool nonzero, double level,
                   std::vector<double>& spans)
{
    // Each edge crossing the line, with its direction for the winding rule.
    std::vector<std::pair<double, int>> crossings;
    for (const auto& ring : rings)
        for (size_t i = 0; i < ring.size(); ++i) {
            const PlotterPoint a = ring[i], b = ring[(i + 1) % ring.size()];
            if ((a.y <= level) == (b.y <= level)) continue;
            crossings.push_back({a.x + (level - a.y) * ((b.x - a.x) / (b.y - a.y)), b.y > a.y ? 1 : -1});
        }
    spans_of_crossings(crossings, nonzero, spans);
}

void spans_of_crossings(std::vector<std::pair<double, int>>& crossings, bool nonzero, std::vector<double>& spans)
{
    std::sort(crossings.begin(), crossings.end());
    spans.clear();
    int winding = 0;
    for (size_t i = 0; i < crossings.size(); ++i) {
        const bool was_inside = nonzero ? winding != 0 : winding % 2 != 0;
        winding += nonzero ? crossings[i].second : 1;
        const bool is_inside = nonzero ? winding != 0 : winding % 2 != 0;
        if (was_inside != is_inside) spans.push_back(crossings[i].first);
    }
    if (spans.size() % 2 != 0) spans.pop_back();
}

void fill_ink_of(const PlotFill& fill, const InkBox& box, const PlotPage& page, FillInk& ink)
{
    ink.rings.clear();
    ink.hatch.clear();
    std::vector<PlotterPoint> a, b;
    for (const auto& ring : fill.rings) {
        a = ring;
        bool finite_ring = true;
        for (PlotterPoint p : a) finite_ring = finite_ring && finite(p);
        if (!finite_ring) continue;
        for (int side = 0; side < 4 && !a.empty(); ++side) {
            cut_ring_by_side(a, side, box, b);
            std::swap(a, b);
        }
        if (a.size() >= 3) ink.rings.push_back(a);
    }
    ink_colour_of(fill.pen, fill.rgb, ink.colour);
    // FT10: the pen's colour as much as the shading says, the paper's the rest.
    auto shade = [&](uint8_t c) { return uint8_t(std::lround(255 - (255 - c) * fill.shading)); };
    ink.colour = PenColour{shade(ink.colour.r), shade(ink.colour.g), shade(ink.colour.b)};
    ink.width = ink_width_of(fill.width_mm, page);
    ink.nonzero = fill.nonzero;
    ink.solid = true;
    if (fill.kind == FillKind::solid || ink.rings.empty() || !(fill.spacing > ink.width)) return;
    bool fits = hatch_lines(ink.rings, fill.nonzero, fill.angle, fill.spacing, ink.hatch);
    if (fits && fill.kind == FillKind::cross_hatched)
        fits = hatch_lines(ink.rings, fill.nonzero, fill.angle + 90, fill.spacing, ink.hatch);
    ink.solid = !fits;
    if (!fits) ink.hatch.clear();
}

bool fill_covers_box(const FillInk& ink, const InkBox& box)
{
    if (!ink.solid || ink.rings.size() != 1) return false;
    // The ring without its spikes: a point whose neighbours meet, as a full turn's wedge has
    // its centre, within a millionth of a unit (where its chords' ends meet, in rounding).
    auto meet = [](PlotterPoint a, PlotterPoint b) {
        return std::fabs(a.x - b.x) <= 1e-6 && std::fabs(a.y - b.y) <= 1e-6;
    };
    std::vector<PlotterPoint> ring;
    for (PlotterPoint p : ink.rings[0]) {
        if (!ring.empty() && meet(ring.back(), p)) continue;
        if (ring.size() >= 2 && meet(ring[ring.size() - 2], p)) {
            ring.pop_back();
            continue;
        }
        ring.push_back(p);
    }
    for (bool spiked = true; spiked && ring.size() >= 3;) {
        spiked = false;
        if (meet(ring.front(), ring.back())) {
            ring.pop_back();
            spiked = true;
        } else if (meet(ring[ring.size() - 2], ring.front())) {
            ring.pop_back();
            ring.pop_back();
            spiked = true;
        } else if (meet(ring.back(), ring[1])) {
            ring.erase(ring.begin());
            spiked = true;
        }
    }
    if (ring.size() < 4) return false;
    double twice_area = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const PlotterPoint a = ring[i], b = ring[(i + 1) % ring.size()];
        const bool along_edge = (a.x == box.left && b.x == box.left) || (a.x == box.right && b.x == box.right) ||
                                (a.y == box.bottom && b.y == box.bottom) || (a.y == box.top && b.y == box.top);
        if (!along_edge) return false;
        twice_area += a.x * b.y - b.x * a.y;
    }
    // A walk along the box's edges winds the same number of times about every point inside:
    // once, by either rule, when its area is the box's.
    const double box_area = (box.right - box.left) * (box.top - box.bottom);
    return std::fabs(twice_area / 2) > box_area / 2 && std::fabs(twice_area / 2) < 1.5 * box_area;
}
