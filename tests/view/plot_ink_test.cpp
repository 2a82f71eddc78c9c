// The cut to the sheet and the walk over the ink: what every writer is handed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "view/plot_ink.h"
#include "view/plot_stream.h"

namespace {

using Points = std::vector<PlotterPoint>;

// The pieces one polyline is cut into.
std::vector<Points> pieces_of(const Points& points, const InkBox& box)
{
    std::vector<Points> pieces;
    PolylineCut cut;
    polyline_cut_start(points.data(), points.size(), cut);
    const PlotterPoint* piece;
    size_t count;
    while (next_cut_piece(cut, box, piece, count)) pieces.emplace_back(piece, piece + count);
    return pieces;
}

std::string text_of(const std::vector<Points>& pieces)
{
    std::string text;
    for (const Points& piece : pieces) {
        text += '[';
        for (const PlotterPoint& p : piece) {
            char number[64];
            std::snprintf(number, sizeof number, " %.17g,%.17g", p.x, p.y);
            text += number;
        }
        text += " ]";
    }
    return text;
}

constexpr double far = 1073741823;  // 2^30 - 1, the largest coordinate HP-GL/2 gives
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// A box as the sheet gives it: -510 .. 11370 by -245 .. 8155 and a pen's 14 units more.
const InkBox box{-524, -259, 11384, 8169};

TEST(InkCut, TableOfPolylines)
{
    struct Case {
        const char* what;
        Points points;
        std::string pieces;
    };
    const Case cases[] = {
        {"inside: as it stands", {{0, 0}, {100, 0}, {100, 100}}, "[ 0,0 100,0 100,100 ]"},
        {"a dot inside", {{5, 5}}, "[ 5,5 ]"},
        {"a dot outside", {{-600, 5}}, ""},
        {"outside, beyond one edge", {{-600, 0}, {-600, 9000}}, ""},
        {"out to the upper right: ended on the top edge", {{0, 0}, {20000, 20000}}, "[ 0,0 8169,8169 ]"},
        {"the same line to 10^6", {{0, 0}, {1000000, 1000000}}, "[ 0,0 8169,8169 ]"},
        {"the same line to 2^30 - 1", {{0, 0}, {far, far}}, "[ 0,0 8169,8169 ]"},
        {"across the sheet from far to far", {{-far, 100}, {far, 100}}, "[ -524,100 11384,100 ]"},
        {"out and back in: the part outside left out",
         {{0, 0}, {100, 0}, {20000, 0}, {20000, 100}, {100, 100}, {0, 100}},
         "[ 0,0 100,0 ][ 100,0 11384,0 ][ 11384,100 100,100 ][ 100,100 0,100 ]"},
        {"a corner cut off", {{11000, 8000}, {12000, 8000}, {12000, 9000}}, "[ 11000,8000 11384,8000 ]"},
        {"not a number: that segment left out", {{0, 0}, {nan, 5}, {10, 10}, {20, 20}}, "[ 10,10 20,20 ]"},
        {"infinity: that segment left out", {{0, 0}, {inf, inf}, {10, 10}}, ""},
        {"a far dot", {{far, far}}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(text_of(pieces_of(c.points, box)), c.pieces) << c.what;
}

// A run inside is handed on without a copy: the writers see the drawing's own points.
TEST(InkCut, RunInsideIsNotCopied)
{
    const Points points{{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    PolylineCut cut;
    polyline_cut_start(points.data(), points.size(), cut);
    const PlotterPoint* piece;
    size_t count;
    ASSERT_TRUE(next_cut_piece(cut, box, piece, count));
    EXPECT_EQ(piece, points.data());
    EXPECT_EQ(count, 4u);
    EXPECT_FALSE(next_cut_piece(cut, box, piece, count));
}

PlotDrawing drawing_of(const std::string& stream)
{
    PlotDrawing drawing;
    std::string error;
    EXPECT_TRUE(read_plot_stream(stream, drawing, error)) << error;
    return drawing;
}

// The walk hands on the drawing's strokes, then every glyph stroke of the labels, each
// in its pen and width; nothing of the golden plot is off the sheet.
TEST(InkWalk, GoldenPlotWhole)
{
    const PlotDrawing drawing =
        drawing_of(read_file(std::string(std::getenv("INTERSECT_SOURCE_DIR")) + "/tests/golden/intersect-plot-o0.plt"));
    PlotPage page;
    plot_page_of(drawing, page);
    InkBox sheet;
    ink_box_of(drawing, page, sheet);
    // A4 landscape, the plot area's corner 510 by 245 units in, and the widest pen (14).
    EXPECT_EQ(sheet.left, -524);
    EXPECT_EQ(sheet.bottom, -259);
    EXPECT_EQ(sheet.right, 11384);
    EXPECT_EQ(sheet.top, 8169);
    size_t glyph_strokes = 0;
    for (const PlotLabel& label : drawing.labels) {
        std::vector<std::vector<PlotterPoint>> strokes;
        layout_label(drawing, label, strokes);
        glyph_strokes += strokes.size();
    }
    InkWalk walk;
    ink_walk_start(drawing, page, sheet, walk);
    InkPiece piece;
    size_t count = 0;
    while (next_ink_piece(walk, piece)) {
        if (count < drawing.strokes.size()) {
            const PlotStroke& stroke = drawing.strokes[count];
            EXPECT_EQ(piece.points, stroke_points(drawing, stroke).data());
            EXPECT_EQ(piece.pen, stroke_style(drawing, stroke).pen);
            EXPECT_EQ(piece.width, stroke_style(drawing, stroke).width_mm * plotter_units_per_mm);
        } else {
            EXPECT_EQ(piece.pen, 3);
        }
        ++count;
    }
    EXPECT_EQ(count, drawing.strokes.size() + glyph_strokes);
}

// A label of a million characters is walked glyph by glyph: each H its three strokes, in
// its own cell, the last one where the label's length puts it.
TEST(InkWalk, LongLabelGlyphByGlyph)
{
    const size_t length = 1000000;
    PlotDrawing drawing;
    add_plot_label(drawing, PlotLabelStyle{1, 0.35, 2, 4}, {0, 0}, std::string(length, 'H'));
    LabelGlyphs glyphs;
    label_glyphs_start(drawing, drawing.labels[0], glyphs);
    PlotterPoint points[glyph_stroke_points];
    int count = 0;
    size_t strokes = 0;
    double right = 0;
    while (next_glyph_stroke(glyphs, points, count)) {
        ++strokes;
        for (int i = 0; i < count; ++i) right = std::max(right, points[i].x);
    }
    EXPECT_EQ(strokes, 3 * length);
    // The last H's right stem: its cell starts at 3 (length - 1), centred 1 in, 7/8 wide.
    EXPECT_DOUBLE_EQ(right, 3.0 * (length - 1) + 1 + 2.0 * 7 / 16);
}

TEST(InkWidth, NeverNegativeNorBeyondTheSheet)
{
    PlotPage page;
    plot_page_of(PlotDrawing{}, page);
    const double widest = 2 * (210 + 297) * plotter_units_per_mm;
    EXPECT_EQ(ink_width_of(0.35, page), 0.35 * plotter_units_per_mm);
    EXPECT_EQ(ink_width_of(-5, page), 0);
    EXPECT_EQ(ink_width_of(nan, page), 0);
    EXPECT_EQ(ink_width_of(far, page), widest);
    EXPECT_EQ(ink_width_of(inf, page), widest);
}

}  // namespace
