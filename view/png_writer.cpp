// The raster: a band of rows at a time, white, then every piece of ink that reaches into
// it, then the band to libpng. A pen of radius r covers a pixel by the part of the pixel's
// width, across the line through its centre, that lies within r of the line: the exact
// area for a straight edge, a soft edge of one pixel everywhere, thin pens as faint as
// they are thin. The band holds at most band_bytes, whatever the dpi; every band walks the
// ink once more, which costs little beside the drawing. A band larger than the processor's
// cache is drawn by sub-bands of rows that fit in it: the walk queues each segment for the
// sub-bands it reaches, and each sub-band then draws its own in the walk's order, so every
// pixel takes the same blends in the same order as drawn straight, but from the cache.
#include "view/png_writer.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "view/out_buffer.h"
#include "view/plot_ink.h"

namespace {

constexpr RasterLimits default_limits{
    size_t(16) << 20,   // the band
    size_t(256) << 10,  // a sub-band: well within a core's L2
    size_t(8) << 20,    // the queue: 48 bytes a segment, as many again a sub-band it reaches
};
constexpr int coverage_steps = 4096;
constexpr double thin_pen_radius = 8;
constexpr double solid_span_radius =
    2;  // pixels; a thinner pen's body is not worth a span  // pixels; a wider pen's edge takes the root each pixel

// How much of a pixel's width, across the pen's edge, lies within the pen of radius r when
// its centre stands d from the pen's path.
double across_of(double d, double r) { return std::min(std::min(d + 0.5, r) - std::max(d - 0.5, -r), 1.0); }

// A segment waiting for its sub-bands: what draw_line is given, and the sub-bands it reaches.
struct QueuedSegment {
    double ax, ay, bx, by, r;
    PenColour colour;
    uint16_t first_sub, last_sub;
};

// The segments queued in the walk's order, and at a flush those of each sub-band copied in
// that order to sorted[sub_start[s] .. sub_start[s + 1]): read one after the other, not
// gathered from all over the queue.
struct SegmentQueue {
    QueuedSegment* segments;
    size_t capacity, count;
    QueuedSegment* sorted;
    size_t sorted_capacity, sorted_count;  // sorted_count: the copies the queued segments need
    uint32_t* sub_start;                   // sub_capacity + 1 of them
    int sub_capacity;
    int sub_rows, sub_count;  // the current band's sub-bands
};

struct Band {
    uint8_t* rgb;
    int width, top, rows;  // the band's rows: top .. top + rows - 1 of the image
    // The plot area's clip (and half the widest pen beyond it), in pixels.
    double clip_left, clip_top, clip_right, clip_bottom;
    int whole_left, whole_right;  // the columns wholly inside the clip
    int whole_top, whole_bottom;  // and the rows
    int height;                   // the image's
    // The ink's pieces before this one are hidden under a later piece that covers the whole
    // clip: a pen as wide as the sheet, a thousand times over, is painted once.
    unsigned long long first_piece;
    InkBox box;  // the cut's
    // A thin pen's coverage (of 256) by the squared distance of a pixel centre, for the
    // radius it was made for: no root taken a pixel.
    double table_radius, table_step;
    uint16_t coverage[coverage_steps + 1];
    SegmentQueue* queue;  // none: every segment drawn straight
};

// How much of the pixel [x, x + 1) lies in [low, high).
double overlap(double x, double low, double high)
{
    return std::clamp(std::min(x + 1, high) - std::max(x, low), 0.0, 1.0);
}

// The ink over the pixel by coverage of 256.
void blend(uint8_t* pixel, const PenColour& colour, int coverage)
{
    const int ink[3] = {colour.r, colour.g, colour.b};
    for (int c = 0; c < 3; ++c) pixel[c] = uint8_t(pixel[c] + (((ink[c] - pixel[c]) * coverage + 128) >> 8));
}

void make_coverage_table(Band& band, double r)
{
    const double reach = r + 0.5;
    band.table_radius = r;
    band.table_step = reach * reach / coverage_steps;
    for (int i = 0; i <= coverage_steps; ++i)
        band.coverage[i] = uint16_t(std::lround(256 * std::max(0.0, across_of(std::sqrt(i * band.table_step), r))));
}

// Where the row y crosses the pen of radius s round the segment from a to a + d: one span,
// the pen being convex, the hull of the spans of its two end discs and of its body.
bool solid_span(double ax, double ay, double dx, double dy, double length_squared, double s, double y, double& low,
                double& high)
{
    low = HUGE_VAL, high = -HUGE_VAL;
    for (int end = 0; end < 2; ++end) {
        const double cx = ax + end * dx, cy = ay + end * dy;
        const double h_squared = s * s - (y - cy) * (y - cy);
        if (h_squared < 0) continue;
        const double h = std::sqrt(h_squared);
        low = std::min(low, cx - h), high = std::max(high, cx + h);
    }
    if (length_squared > 0) {
        // The body: within s of the line, and between the ends' perpendiculars.
        double body_low = -HUGE_VAL, body_high = HUGE_VAL;
        const double length = std::sqrt(length_squared);
        if (dy != 0) {
            const double centre = ax + (y - ay) * dx / dy, half = s * length / std::fabs(dy);
            body_low = centre - half, body_high = centre + half;
        } else if (std::fabs(y - ay) > s) {
            body_low = HUGE_VAL;
        }
        if (dx != 0) {
            const double at_a = ax - (y - ay) * dy / dx, at_b = ax + (length_squared - (y - ay) * dy) / dx;
            body_low = std::max(body_low, std::min(at_a, at_b)), body_high = std::min(body_high, std::max(at_a, at_b));
        } else if ((y - ay) * dy < 0 || (y - ay) * dy > length_squared) {
            body_low = HUGE_VAL;
        }
        if (body_low <= body_high) low = std::min(low, body_low), high = std::max(high, body_high);
    }
    return low <= high;
}

// Whole numbers below and above, without a call of the library's floor and ceil (the
// values are pixels, far inside int's range).
int floor_int(double v)
{
    const int i = int(v);
    return i - (v < i);
}
int ceil_int(double v)
{
    const int i = int(v);
    return i + (v > i);
}

// The squared distance of the pixel centre (cx, cy) from the segment from a to a + d, with
// along_row = (cy - ay) * dy.
double squared_distance(double cx, double cy, double along_row, double ax, double ay, double dx, double dy,
                        double inverse_length_squared)
{
    // Where along the line the pixel centre stands, 0 at a and 1 at b.
    const double t = std::clamp(((cx - ax) * dx + along_row) * inverse_length_squared, 0.0, 1.0);
    const double ex = cx - (ax + t * dx), ey = cy - (ay + t * dy);
    return ex * ex + ey * ey;
}

// The rows of the image that the line from a to b of radius r reaches within the band's
// rows from top_row to bottom_row.
void line_rows(const Band& band, int top_row, int bottom_row, double ay, double by, double reach, int& first_row,
               int& last_row)
{
    first_row = std::max({top_row, ceil_int(std::min(ay, by) - reach - 0.5), floor_int(band.clip_top)});
    last_row = std::min({bottom_row, floor_int(std::max(ay, by) + reach - 0.5), ceil_int(band.clip_bottom) - 1});
}

// The round-tipped line from a to b (pixels; a dot where they meet) of radius r, in the
// rows top_row .. bottom_row of the band. A pixel's ink depends on its row and column alone.
void draw_line_in_rows(Band& band, int top_row, int bottom_row, double ax, double ay, double bx, double by, double r,
                       const PenColour& colour)
{
    const double reach = r + 0.5;  // the farthest pixel centre that the ink touches
    const double outside_squared = reach * reach;
    // Pixel centres this near are wholly within the pen (a pen of a pixel's width or more).
    const double solid_squared = r >= 0.5 ? (r - 0.5) * (r - 0.5) : -1;
    const bool thin = r < thin_pen_radius;
    if (thin && r != band.table_radius) make_coverage_table(band, r);
    const double inverse_step = thin ? 1 / band.table_step : 0;
    const double dx = bx - ax, dy = by - ay;
    const double length_squared = dx * dx + dy * dy;
    const double length = std::sqrt(length_squared);
    const double inverse_length_squared = length_squared > 0 ? 1 / length_squared : 0;
    int first_row, last_row;
    line_rows(band, top_row, bottom_row, ay, by, reach, first_row, last_row);
    const double box_left = std::max(std::min(ax, bx) - reach, floor_int(band.clip_left) + 0.5);
    const double box_right = std::min(std::max(ax, bx) + reach, ceil_int(band.clip_right) - 0.5);
    // Within reach of the line through a and b: a strip across each row, centred where the
    // line crosses the row (for a line not along the rows).
    const bool across_rows = std::fabs(dy) * 1e6 > length;
    const double slope = across_rows ? dx / dy : 0;
    const double half = across_rows ? reach * length / std::fabs(dy) : 0;
    // Locals, not the band's fields: a store to a pixel could be a store to them for all the
    // compiler knows, and it would load them again for every pixel.
    const uint16_t* const coverage_table = band.coverage;
    const int whole_left = band.whole_left, whole_right = band.whole_right;
    const double clip_left = band.clip_left, clip_right = band.clip_right;
    for (int row = first_row; row <= last_row; ++row) {
        const double cy = row + 0.5;
        const double along_row = (cy - ay) * dy;  // the row's part of every pixel's t
        double low = box_left, high = box_right;
        if (across_rows) {
            const double centre = ax + (cy - ay) * slope;
            low = std::max(low, centre - half);
            high = std::min(high, centre + half);
        }
        const int first = std::max(0, ceil_int(low - 0.5));
        const int last = std::min(band.width - 1, floor_int(high - 0.5));
        const double row_clip =
            row >= band.whole_top && row <= band.whole_bottom ? 1 : overlap(row, band.clip_top, band.clip_bottom);
        uint8_t* pixels = band.rgb + size_t(row - band.top) * size_t(band.width) * 3;
        if (thin && r < solid_span_radius && row_clip == 1 && first >= whole_left && last <= whole_right) {
            // The common case, in a loop of its own: a thin pen (no solid span) inside the clip.
            for (int x = first; x <= last; ++x) {
                const double d_squared =
                    squared_distance(x + 0.5, cy, along_row, ax, ay, dx, dy, inverse_length_squared);
                if (d_squared >= outside_squared) continue;
                const int coverage =
                    d_squared > solid_squared ? coverage_table[int(d_squared * inverse_step + 0.5)] : 256;
                if (coverage > 0) blend(pixels + size_t(x) * 3, colour, coverage);
            }
            continue;
        }
        // The pixels wholly within the pen take no distance (a wide pen's body).
        int solid_first = last + 1, solid_last = last;
        double solid_low, solid_high;
        if (r >= solid_span_radius && solid_span(ax, ay, dx, dy, length_squared, r - 0.5, cy, solid_low, solid_high)) {
            solid_first = std::max(first, ceil_int(solid_low - 0.5));
            solid_last = std::min(last, floor_int(solid_high - 0.5));
            if (solid_first > solid_last) solid_first = last + 1, solid_last = last;
        }
        for (int x = first; x <= last; ++x) {
            if (x == solid_first) {
                // Wholly inside the pen and the clip: the ink itself (what blend gives at 256).
                const int store_first = std::max(x, band.whole_left),
                          store_last = std::min(solid_last, band.whole_right);
                for (; x <= solid_last; ++x) {
                    if (row_clip == 1 && x == store_first && store_first <= store_last) {
                        uint8_t* pixel = pixels + size_t(x) * 3;
                        for (; x <= store_last; ++x, pixel += 3)
                            pixel[0] = colour.r, pixel[1] = colour.g, pixel[2] = colour.b;
                        if (x > solid_last) break;
                    }
                    double clip = row_clip;
                    if (x < band.whole_left || x > band.whole_right)
                        clip *= overlap(x, band.clip_left, band.clip_right);
                    const int coverage = clip < 1 ? int(256 * clip + 0.5) : 256;
                    if (coverage > 0) blend(pixels + size_t(x) * 3, colour, coverage);
                }
                if (x > last) break;
            }
            const double d_squared = squared_distance(x + 0.5, cy, along_row, ax, ay, dx, dy, inverse_length_squared);
            if (d_squared >= outside_squared) continue;
            int coverage = 256;  // the whole pixel's width within the pen
            if (d_squared > solid_squared)
                coverage = thin ? coverage_table[int(d_squared * inverse_step + 0.5)]
                                : int(std::lround(256 * std::max(0.0, across_of(std::sqrt(d_squared), r))));
            double clip = row_clip;
            if (x < whole_left || x > whole_right) clip *= overlap(x, clip_left, clip_right);
            if (clip < 1) coverage = int(coverage * clip + 0.5);
            if (coverage > 0) blend(pixels + size_t(x) * 3, colour, coverage);
        }
    }
}

// The line drawn in all of the band's rows.
void draw_line(Band& band, double ax, double ay, double bx, double by, double r, const PenColour& colour)
{
    draw_line_in_rows(band, band.top, band.top + band.rows - 1, ax, ay, bx, by, r, colour);
}

// Draws the queued segments, sub-band by sub-band, each in the order queued; empties the queue.
void flush_queue(Band& band)
{
    SegmentQueue& queue = *band.queue;
    if (queue.count == 0) return;
    // The copies sorted by sub-band (a counting sort: the walk's order kept within each).
    std::fill(queue.sub_start, queue.sub_start + queue.sub_count + 1, 0);
    for (size_t i = 0; i < queue.count; ++i)
        for (int s = queue.segments[i].first_sub; s <= queue.segments[i].last_sub; ++s) ++queue.sub_start[s + 1];
    for (int s = 0; s < queue.sub_count; ++s) queue.sub_start[s + 1] += queue.sub_start[s];
    for (size_t i = 0; i < queue.count; ++i)
        for (int s = queue.segments[i].first_sub; s <= queue.segments[i].last_sub; ++s)
            queue.sorted[queue.sub_start[s]++] = queue.segments[i];
    // Each sub-band's start moved to its end, which is the next one's start.
    uint32_t from = 0;
    for (int s = 0; s < queue.sub_count; ++s) {
        const int top_row = band.top + s * queue.sub_rows;
        const int bottom_row = std::min(top_row + queue.sub_rows, band.top + band.rows) - 1;
        for (const uint32_t to = queue.sub_start[s]; from < to; ++from) {
            const QueuedSegment& segment = queue.sorted[from];
            draw_line_in_rows(band, top_row, bottom_row, segment.ax, segment.ay, segment.bx, segment.by, segment.r,
                              segment.colour);
        }
    }
    queue.count = queue.sorted_count = 0;
}

// The line drawn into the band, now or, in a band of several sub-bands, at the queue's flush.
void queue_line(Band& band, double ax, double ay, double bx, double by, double r, const PenColour& colour)
{
    SegmentQueue* queue = band.queue;
    if (!queue || queue->sub_count <= 1) return draw_line(band, ax, ay, bx, by, r, colour);
    int first_row, last_row;
    line_rows(band, band.top, band.top + band.rows - 1, ay, by, r + 0.5, first_row, last_row);
    if (first_row > last_row) return;  // nothing of it in the band
    const int first_sub = (first_row - band.top) / queue->sub_rows, last_sub = (last_row - band.top) / queue->sub_rows;
    const size_t copies = size_t(last_sub - first_sub + 1);
    if (queue->count == queue->capacity || queue->sorted_count + copies > queue->sorted_capacity) flush_queue(band);
    queue->segments[queue->count++] = {ax, ay, bx, by, r, colour, uint16_t(first_sub), uint16_t(last_sub)};
    queue->sorted_count += copies;
}

double distance_to_segment(double x, double y, double ax, double ay, double dx, double dy)
{
    const double length_squared = dx * dx + dy * dy;
    const double t = length_squared > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / length_squared, 0.0, 1.0) : 0;
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}

// Whether the pen round the segment covers every pixel centre of the clip on the image
// wholly: its four corner pixels do (the pen is convex).
bool covers_clip(const Band& band, double ax, double ay, double bx, double by, double r)
{
    const double left = std::max(0.0, std::floor(band.clip_left)) + 0.5;
    const double right = std::min(double(band.width), std::ceil(band.clip_right)) - 0.5;
    const double top = std::max(0.0, std::floor(band.clip_top)) + 0.5;
    const double bottom = std::min(double(band.height), std::ceil(band.clip_bottom)) - 0.5;
    if (2 * (r - 0.5) < std::min(right - left, bottom - top)) return false;
    for (const double x : {left, right})
        for (const double y : {top, bottom})
            if (!(distance_to_segment(x, y, ax, ay, bx - ax, by - ay) <= r - 0.5)) return false;
    return true;
}

// A solid fill's edges for the rows taken top to bottom, the level falling: sorted by their
// upper ends, so that a row meets only the edges that cross it. Each crossing is the one
// polygon_spans computes, from the same edge by the same operations.
struct FillEdge {
    double low, high;  // the edge crosses the levels low <= level < high
    double ax, ay, slope;
    int direction;  // 1 upwards, -1 downwards: for the winding rule
};
struct FillEdges {
    std::vector<FillEdge> edges;  // by high, falling
    size_t next;                  // the first edge the rows have not reached
    std::vector<FillEdge> active;
    std::vector<std::pair<double, int>> crossings;
};

void fill_edges_start(const std::vector<std::vector<PlotterPoint>>& rings, FillEdges& table)
{
    table.edges.clear();
    table.active.clear();
    table.next = 0;
    for (const auto& ring : rings)
        for (size_t i = 0; i < ring.size(); ++i) {
            const PlotterPoint a = ring[i], b = ring[(i + 1) % ring.size()];
            if (!(a.y < b.y) && !(a.y > b.y)) continue;  // along the rows: it crosses none
            table.edges.push_back(
                {std::min(a.y, b.y), std::max(a.y, b.y), a.x, a.y, (b.x - a.x) / (b.y - a.y), b.y > a.y ? 1 : -1});
        }
    std::sort(table.edges.begin(), table.edges.end(),
              [](const FillEdge& a, const FillEdge& b) { return a.high > b.high; });
}

// The spans of the line y = level, no higher than the level before: false when no later
// row has any.
bool fill_edges_spans(FillEdges& table, bool nonzero, double level, std::vector<double>& spans)
{
    while (table.next < table.edges.size() && table.edges[table.next].high > level)
        table.active.push_back(table.edges[table.next++]);
    table.crossings.clear();
    size_t kept = 0;
    for (const FillEdge& edge : table.active) {
        if (level < edge.low) continue;  // passed: the level only falls
        table.active[kept++] = edge;
        table.crossings.push_back({edge.ax + (level - edge.ay) * edge.slope, edge.direction});
    }
    table.active.resize(kept);
    spans_of_crossings(table.crossings, nonzero, spans);
    return kept > 0 || table.next < table.edges.size();
}

// The pixels of some of the band's rows that a later fill of a run of solid fills has painted:
// those marked with the run's number (a number for each pass over the rows). A painted pixel's mark names a column past
// it up to which its row is painted, so that a fill passes over what is painted in few steps; nothing is set up for a
// run but its number.
struct FillMark {
    unsigned run;  // 0: none
    int next;
};
struct FillCover {
    std::unique_ptr<FillMark[]> marks;  // rows rows of width + 1, the last never painted
    int top, rows;                      // the band's rows they are for
    unsigned run = 0;
};
constexpr size_t cover_bytes = size_t(8) << 20;  // at most, whatever the band

// The first column at or after x that the run has not painted (halving the paths it takes).
int first_unpainted(FillMark* marks, unsigned run, int x)
{
    while (marks[x].run == run) {
        const int next = marks[x].next;
        if (marks[next].run == run) marks[x].next = marks[next].next;
        x = marks[x].next;
    }
    return x;
}

// A solid fill's pixels: those whose centres it covers, by its rule, within the clip. With a
// cover, only the pixels no later fill of the run has painted, which it marks.
void paint_solid_fill(Band& band, const FillInk& ink, double scale, double left, double bottom, FillEdges& edges,
                      std::vector<double>& spans, FillCover* cover)
{
    fill_edges_start(ink.rings, edges);
    const int top = cover ? cover->top : band.top, rows = cover ? cover->rows : band.rows;
    const int first_row = std::max(top, int(std::floor(band.clip_top)));
    const int last_row = std::min(top + rows - 1, int(std::ceil(band.clip_bottom)) - 1);
    for (int row = first_row; row <= last_row; ++row) {
        // The row's centre in plotter units.
        if (!fill_edges_spans(edges, ink.nonzero, (bottom - (row + 0.5)) / scale, spans)) break;
        if (spans.empty()) continue;
        uint8_t* pixels = band.rgb + size_t(row - band.top) * size_t(band.width) * 3;
        FillMark* marks = cover ? cover->marks.get() + size_t(row - top) * size_t(band.width + 1) : nullptr;
        for (size_t i = 0; i + 1 < spans.size(); i += 2) {
            const double from = std::max(left + spans[i] * scale, band.clip_left);
            const double to = std::min(left + spans[i + 1] * scale, band.clip_right);
            const int first = std::max(0, int(std::ceil(from - 0.5)));
            const int last = std::min(band.width - 1, int(std::floor(to - 0.5)));
            if (first > last) continue;
            // The ink itself: what blend makes of it at a coverage of 256.
            if (!marks) {
                for (uint8_t* pixel = pixels + size_t(first) * 3; pixel < pixels + size_t(last + 1) * 3; pixel += 3)
                    pixel[0] = ink.colour.r, pixel[1] = ink.colour.g, pixel[2] = ink.colour.b;
                continue;
            }
            const unsigned run = cover->run;
            for (int x = first_unpainted(marks, run, first); x <= last; x = first_unpainted(marks, run, x + 1)) {
                uint8_t* pixel = pixels + size_t(x) * 3;
                pixel[0] = ink.colour.r, pixel[1] = ink.colour.g, pixel[2] = ink.colour.b;
                marks[x] = {run, last + 1};  // the whole span is painted before any other reads it
            }
        }
    }
}

// Whether two fills cover the same pixels: the same rule and the same rings, bit for bit.
bool same_shape(const PlotFill& a, const PlotFill& b)
{
    if (a.nonzero != b.nonzero || a.rings.size() != b.rings.size()) return false;
    for (size_t i = 0; i < a.rings.size(); ++i)
        if (a.rings[i].size() != b.rings[i].size() ||
            std::memcmp(a.rings[i].data(), b.rings[i].data(), a.rings[i].size() * sizeof(PlotterPoint)) != 0)
            return false;
    return true;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Whether two fills draw the same ink: the same shape, pen, colour, width and hatching.
bool same_fill(const PlotFill& a, const PlotFill& b)
{
    return a.pen == b.pen && a.rgb == b.rgb && a.kind == b.kind && same_bits(a.width_mm, b.width_mm) &&
           same_bits(a.spacing, b.spacing) && same_bits(a.angle, b.angle) && same_bits(a.shading, b.shading) &&
           same_shape(a, b);
}

// blend moves a byte towards the ink without passing it, by an amount that depends on the
// byte alone: the same hatched fill drawn over itself again and again changes a byte at most
// 255 times, and then no more.
constexpr size_t most_hatch_repeats = 255;

uint64_t shape_hash(const PlotFill& fill)
{
    uint64_t hash = 14695981039346656037u ^ uint64_t(fill.nonzero);
    for (const auto& ring : fill.rings) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(ring.data());
        for (size_t i = 0; i < ring.size() * sizeof(PlotterPoint); ++i) hash = (hash ^ bytes[i]) * 1099511628211u;
        hash = (hash ^ 0xFF) * 1099511628211u;
    }
    return hash;
}

// A run of solid fills, one after another with no hatching between: a pixel is the colour of
// the last of them that covers it, so they are painted last first, each only where no later
// one has painted, and a fill of the same shape as a later one not at all. The cost is the
// rows times the edges, and each pixel once.
void paint_solid_run(Band& band, const PlotDrawing& drawing, const PlotPage& page, const std::vector<size_t>& run,
                     double scale, double left, double bottom, FillInk& ink, FillEdges& edges,
                     std::vector<double>& spans, FillCover& cover)
{
    if (run.empty()) return;
    if (run.size() == 1) {
        fill_ink_of(drawing.fills[run[0]], band.box, page, ink);
        paint_solid_fill(band, ink, scale, left, bottom, edges, spans, nullptr);
        return;
    }
    std::vector<size_t> shown;  // last first
    std::unordered_map<uint64_t, size_t> later_shapes;
    for (size_t k = run.size(); k-- > 0;) {
        const PlotFill& fill = drawing.fills[run[k]];
        const uint64_t hash = shape_hash(fill);
        const auto later = later_shapes.find(hash);
        if (later != later_shapes.end() && same_shape(fill, drawing.fills[later->second])) continue;
        later_shapes[hash] = run[k];
        shown.push_back(run[k]);
    }
    // The marks in passes of as many rows as they hold.
    const size_t row_bytes = sizeof(FillMark) * size_t(band.width + 1);
    const int pass_rows = int(std::clamp(cover_bytes / row_bytes, size_t(1), size_t(band.rows)));
    if (!cover.marks) {
        cover.marks = std::make_unique<FillMark[]>(size_t(pass_rows) * size_t(band.width + 1));
        cover.rows = pass_rows;
    }
    for (int top = band.top; top < band.top + band.rows; top += pass_rows) {
        ++cover.run;
        cover.top = top;
        cover.rows = std::min(pass_rows, band.top + band.rows - top);
        for (const size_t index : shown) {
            fill_ink_of(drawing.fills[index], band.box, page, ink);
            paint_solid_fill(band, ink, scale, left, bottom, edges, spans, &cover);
        }
    }
}

// The fills under the strokes: a solid one row by row (a pixel is ink when its centre is
// inside, by the fill's rule), a hatched one as its lines, over what is under it.
void draw_fills(Band& band, const PlotDrawing& drawing, const PlotPage& page, double scale, double left, double bottom)
{
    FillInk ink;
    std::vector<double> spans;
    FillEdges edges;
    FillCover cover;
    // A solid fill over the whole box hides the fills under it: they are not drawn.
    size_t first_fill = 0;
    for (size_t i = drawing.fills.size(); i-- > 0;) {
        fill_ink_of(drawing.fills[i], band.box, page, ink);
        if (fill_covers_box(ink, band.box)) {
            first_fill = i;
            break;
        }
    }
    std::vector<size_t> run;            // the solid fills since the last hatched one
    const PlotFill* hatched = nullptr;  // the last hatched fill drawn
    size_t repeats = 0;                 // how many times in a row it has been drawn
    for (size_t i = first_fill; i < drawing.fills.size(); ++i) {
        const PlotFill& fill = drawing.fills[i];
        const bool again = run.empty() && hatched && same_fill(fill, *hatched);
        if (again && repeats >= most_hatch_repeats) continue;
        fill_ink_of(fill, band.box, page, ink);
        if (ink.rings.empty()) continue;
        if (ink.solid) {
            run.push_back(i);
            continue;
        }
        const double r = ink.width * scale / 2;
        if (!(r > 0)) continue;
        repeats = again ? repeats + 1 : 1;
        hatched = &fill;
        const PenColour colour = ink.colour;
        const std::vector<PlotterPoint> hatch = std::move(ink.hatch);
        paint_solid_run(band, drawing, page, run, scale, left, bottom, ink, edges, spans, cover);
        run.clear();
        for (size_t j = 0; j + 1 < hatch.size(); j += 2)
            draw_line(band, left + hatch[j].x * scale, bottom - hatch[j].y * scale, left + hatch[j + 1].x * scale,
                      bottom - hatch[j + 1].y * scale, r, colour);
    }
    paint_solid_run(band, drawing, page, run, scale, left, bottom, ink, edges, spans, cover);
}

// Draws the pieces of the ink from band.first_piece on into the band, or, with find_cover,
// only finds the last piece that covers the clip.
void draw_band(Band& band, const PlotDrawing& drawing, const PlotPage& page, double pixels_per_mm, bool find_cover)
{
    if (!find_cover) std::memset(band.rgb, 0xFF, size_t(band.rows) * size_t(band.width) * 3);
    const double scale = pixels_per_mm / plotter_units_per_mm;  // pixels per plotter unit
    const double left = page.area_left_mm * pixels_per_mm;
    const double bottom = (page.height_mm - page.area_bottom_mm) * pixels_per_mm;
    InkWalk walk;
    ink_walk_start(drawing, page, band.box, walk);
    // The fills stand under every piece: hidden too where a piece covers the clip.
    if (!find_cover && band.first_piece == 0) draw_fills(band, drawing, page, scale, left, bottom);
    InkPiece piece;
    int pen = -1;
    int32_t rgb = no_rgb;
    PenColour colour{0, 0, 0};
    for (unsigned long long index = 0; next_ink_piece(walk, piece); ++index) {
        if (piece.width <= 0 || index < band.first_piece) continue;  // no ink, or hidden
        if (piece.pen != pen || piece.rgb != rgb) ink_colour_of(pen = piece.pen, rgb = piece.rgb, colour);
        const double r = piece.width * scale / 2;
        double ax = left + piece.points[0].x * scale, ay = bottom - piece.points[0].y * scale;
        for (size_t i = piece.count == 1 ? 0 : 1; i < piece.count; ++i) {
            const double bx = left + piece.points[i].x * scale, by = bottom - piece.points[i].y * scale;
            if (!find_cover)
                queue_line(band, ax, ay, bx, by, r, colour);
            else if (covers_clip(band, ax, ay, bx, by, r))
                band.first_piece = index;
            ax = bx, ay = by;
        }
    }
    if (!find_cover && band.queue) flush_queue(band);
}

// The queue for the band's sub-bands, none where the band is one; its memory in storage.
struct QueueStorage {
    SegmentQueue queue;
    std::unique_ptr<QueuedSegment[]> segments, sorted;
    std::unique_ptr<uint32_t[]> sub_start;
};

void queue_set_up(Band& band, RasterLimits limits, QueueStorage& storage)
{
    const size_t row_bytes = size_t(band.width) * 3;
    SegmentQueue& queue = storage.queue;
    queue.sub_rows = int(std::clamp(limits.sub_band_bytes / row_bytes, size_t(1), size_t(band.rows)));
    queue.sub_rows =
        std::max(queue.sub_rows, (band.rows + UINT16_MAX - 1) / UINT16_MAX);  // a sub-band's number in 16 bits
    if (limits.sub_band_bytes == 0 || queue.sub_rows >= band.rows) return;
    queue.sub_capacity = (band.rows + queue.sub_rows - 1) / queue.sub_rows;
    // Room for two copies a segment; one reaching every sub-band still fits in an empty queue.
    queue.capacity = std::max(size_t(1), limits.queue_bytes / (3 * sizeof(QueuedSegment)));
    queue.sorted_capacity = 2 * queue.capacity + size_t(queue.sub_capacity);
    // Left unwritten until used: the pages of a small queue are never touched.
    storage.segments = std::make_unique_for_overwrite<QueuedSegment[]>(queue.capacity);
    storage.sorted = std::make_unique_for_overwrite<QueuedSegment[]>(queue.sorted_capacity);
    storage.sub_start = std::make_unique_for_overwrite<uint32_t[]>(size_t(queue.sub_capacity) + 1);
    queue.segments = storage.segments.get();
    queue.sorted = storage.sorted.get();
    queue.sub_start = storage.sub_start.get();
    queue.count = queue.sorted_count = 0;
    band.queue = &queue;
}

// Draws the band at its top and rows: its sub-bands are the queue's cut of those rows.
void draw_band_at(Band& band, const PlotDrawing& drawing, const PlotPage& page, double dpi)
{
    if (band.queue) band.queue->sub_count = (band.rows + band.queue->sub_rows - 1) / band.queue->sub_rows;
    draw_band(band, drawing, page, dpi / 25.4, false);
}

struct PngSink {
    int fd;
    int error_number;
};

void write_to_sink(png_structp png, png_bytep data, size_t length)
{
    PngSink& sink = *static_cast<PngSink*>(png_get_io_ptr(png));
    if (sink.error_number) return;
    if (!write_all(sink.fd, std::string_view(reinterpret_cast<const char*>(data), length))) {
        sink.error_number = errno;
        png_error(png, "write");
    }
}

void flush_sink(png_structp) {}

// libpng's errors end the image, without words on standard error: the caller says why.
void png_failed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void png_warned(png_structp, png_const_charp) {}

// libpng's part, kept apart so that its error return (a long jump) passes over no object
// that needs its destructor. False when libpng fails.
bool write_png(png_structp png, png_infop info, Band& band, const PlotDrawing& drawing, const PlotPage& page,
               double dpi, int height)
{
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, png_uint_32(band.width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    const png_uint_32 per_metre = png_uint_32(std::lround(dpi / 0.0254));
    png_set_pHYs(png, info, per_metre, per_metre, PNG_RESOLUTION_METER);
    // Line art on white: no row filter and deflate's runs alone cost a fraction of libpng's
    // default (every filter tried on every row, then a full deflate) for a smaller file.
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_compression_strategy(png, Z_RLE);
    png_write_info(png, info);
    for (band.top = 0; band.top < height; band.top += band.rows) {
        band.rows = std::min(band.rows, height - band.top);
        draw_band_at(band, drawing, page, dpi);
        for (int row = 0; row < band.rows; ++row) png_write_row(png, band.rgb + size_t(row) * size_t(band.width) * 3);
    }
    png_write_end(png, info);
    return true;
}

// The band for the image at dpi, its rows and its cover found: false where there is no
// image. band.rgb is the caller's, band.rows rows of the image's width.
bool band_set_up(const PlotDrawing& drawing, const PlotPage& page, double dpi, size_t band_bytes, Band& band,
                 int& height)
{
    const double pixels_per_mm = dpi / 25.4;
    int width;
    plot_image_size(page, dpi, width, height);
    if (width <= 0 || height <= 0) return false;
    band.table_radius = -1;
    band.width = width;
    band.rows = int(std::clamp(band_bytes / (size_t(width) * 3), size_t(1), size_t(height)));
    const double scale = pixels_per_mm / plotter_units_per_mm;
    const double margin = ink_margin_of(drawing, page);
    band.clip_left = page.area_left_mm * pixels_per_mm - margin * scale;
    band.clip_right = band.clip_left + (page.area_width + 2 * margin) * scale;
    band.clip_bottom = (page.height_mm - page.area_bottom_mm) * pixels_per_mm + margin * scale;
    band.clip_top = band.clip_bottom - (page.area_height + 2 * margin) * scale;
    band.whole_left = int(std::ceil(band.clip_left));
    band.whole_right = int(std::floor(band.clip_right)) - 1;
    band.whole_top = int(std::ceil(band.clip_top));
    band.whole_bottom = int(std::floor(band.clip_bottom)) - 1;
    band.height = height;
    band.first_piece = 0;
    band.queue = nullptr;
    ink_box_of(drawing, page, band.box);
    // No pen of the drawing covers the clip: no walk to find one.
    const double seen_width = std::min(double(width), band.clip_right) - std::max(0.0, band.clip_left);
    const double seen_height = std::min(double(height), band.clip_bottom) - std::max(0.0, band.clip_top);
    if (2 * (margin * scale - 0.5) >= std::min(seen_width, seen_height) - 2)
        draw_band(band, drawing, page, pixels_per_mm, true);

    return true;
}

}  // namespace

void plot_image_size(const PlotPage& page, double dpi, int& width, int& height)
{
    const double pixels_per_mm = dpi / 25.4;
    width = int(std::lround(page.width_mm * pixels_per_mm));
    height = int(std::lround(page.height_mm * pixels_per_mm));
}

bool write_plot_png(const PlotDrawing& drawing, const PlotPage& page, double dpi, int fd, std::string& error)
{
    auto band_holder = std::make_unique<Band>();
    Band& band = *band_holder;
    int height;
    if (!band_set_up(drawing, page, dpi, default_limits.band_bytes, band, height)) {
        error = "no image at this resolution";
        return false;
    }
    std::vector<uint8_t> rgb(size_t(band.rows) * size_t(band.width) * 3);
    band.rgb = rgb.data();
    QueueStorage queue;
    queue_set_up(band, default_limits, queue);

    PngSink sink{fd, 0};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_failed, png_warned);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool written = false;
    if (info) {
        png_set_write_fn(png, &sink, write_to_sink, flush_sink);
        written = write_png(png, info, band, drawing, page, dpi, height);
    }
    png_destroy_write_struct(&png, &info);
    if (!written) error = sink.error_number ? std::strerror(sink.error_number) : "the PNG could not be made";
    return written;
}

bool draw_plot_part(const PlotDrawing& drawing, const PlotPage& page, double dpi, int left, int top, int width,
                    int height, uint32_t* pixels)
{
    return draw_plot_part_within(drawing, page, dpi, left, top, width, height, default_limits, pixels);
}

bool draw_plot_part_within(const PlotDrawing& drawing, const PlotPage& page, double dpi, int left, int top, int width,
                           int height, RasterLimits limits, uint32_t* pixels)
{
    auto band_holder = std::make_unique<Band>();
    Band& band = *band_holder;
    int image_height;
    if (!band_set_up(drawing, page, dpi, limits.band_bytes, band, image_height) || left < 0 || top < 0 || width < 1 ||
        height < 1 || width > band.width - left || height > image_height - top)
        return false;
    // Whole rows of the image, as the PNG's bands hold them: a pixel's ink depends on its
    // row and column alone, not on the band it is drawn in.
    band.rows = std::min(band.rows, height);
    std::vector<uint8_t> rgb(size_t(band.rows) * size_t(band.width) * 3);
    band.rgb = rgb.data();
    QueueStorage queue;
    queue_set_up(band, limits, queue);
    for (int row = 0; row < height; row += band.rows) {
        band.top = top + row;
        band.rows = std::min(band.rows, height - row);
        draw_band_at(band, drawing, page, dpi);
        for (int y = 0; y < band.rows; ++y) {
            const uint8_t* from = band.rgb + (size_t(y) * size_t(band.width) + size_t(left)) * 3;
            uint32_t* to = pixels + size_t(row + y) * size_t(width);
            for (int x = 0; x < width; ++x, from += 3)
                to[x] = uint32_t(from[0]) << 16 | uint32_t(from[1]) << 8 | from[2];
        }
    }
    return true;
}
