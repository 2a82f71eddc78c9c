// The reader on the HP-GL/2 command groups other programs write: vectors, polygons, line
// and fill attributes, characters, configuration, the PCL around them; hostile parameters
// whose drawing must stay a small multiple of the stream.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "view/flat_array.h"
#include "view/plot_ink.h"
#include "view/plot_page.h"
#include "view/plot_stream.h"
#include "view/svg_writer.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

std::string framed(const std::string& commands)
{
    return "\x1b"
           "E\x1b%0BIN;" +
           commands +
           "\x1b"
           "E";
}

PlotDrawing read_ok(const std::string& bytes)
{
    PlotDrawing drawing;
    std::string error;
    EXPECT_TRUE(read_plot_stream(bytes, drawing, error)) << error << " in " << bytes;
    return drawing;
}

// The stroke's pattern, empty for a solid line.
std::vector<double> dashes_of(const PlotDrawing& drawing, const PlotStroke& stroke)
{
    const std::vector<double>* dashes = stroke_dashes(drawing, stroke);
    return dashes ? *dashes : std::vector<double>{};
}

size_t point_count(const PlotDrawing& drawing)
{
    size_t count = 0;
    for (const PlotStroke& stroke : drawing.strokes) count += stroke.count;
    for (const PlotFill& fill : drawing.fills)
        for (const auto& ring : fill.rings) count += ring.size();
    return count;
}

void expect_near(PlotterPoint p, double x, double y, double tolerance = 1e-6)
{
    EXPECT_NEAR(p.x, x, tolerance);
    EXPECT_NEAR(p.y, y, tolerance);
}

// Whether the fill covers the point, by its own rule: the rings' winding number about it.
bool covers(const PlotFill& fill, PlotterPoint p)
{
    int winding = 0;
    for (const auto& ring : fill.rings)
        for (size_t i = 0; i < ring.size(); ++i) {
            const PlotterPoint a = ring[i], b = ring[(i + 1) % ring.size()];
            const double side = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
            if (a.y <= p.y && b.y > p.y && side > 0) ++winding;
            if (a.y > p.y && b.y <= p.y && side < 0) --winding;
        }
    return fill.nonzero ? winding != 0 : winding % 2 != 0;
}

// PE's numbers as the reference encodes them: the sign in the lowest bit, base 64, the low
// digits first, each but the last in 63 to 126, the last in 191 to 254.
std::string pe_number(long value)
{
    unsigned long n = value < 0 ? (unsigned long)(-value) * 2 + 1 : (unsigned long)value * 2;
    std::string out;
    while (n >= 64) {
        out += char(63 + n % 64);
        n /= 64;
    }
    out += char(191 + n);
    return out;
}

TEST(PlotStreamGroups, ArcsAndCirclesArePolylinesOfTheirChords)
{
    // AA about (0,0) from (100,0) a quarter turn in chords of 45 degrees: two chords.
    PlotDrawing arc = read_ok(framed("SP1;PA100,0;PD;AA0,0,90,45;"));
    ASSERT_EQ(arc.strokes.size(), 1u);
    ASSERT_EQ(stroke_points(arc, arc.strokes[0]).size(), 3u);
    expect_near(stroke_points(arc, arc.strokes[0])[1], 100 * std::sqrt(0.5), 100 * std::sqrt(0.5));
    expect_near(stroke_points(arc, arc.strokes[0])[2], 0, 100);
    // CI about the pen position, which stays; the pen lowered for it, even when up.
    PlotDrawing circle = read_ok(framed("SP1;PA500,500;CI100,90;PD;PR10,0;"));
    ASSERT_EQ(circle.strokes.size(), 2u);
    ASSERT_EQ(stroke_points(circle, circle.strokes[0]).size(), 5u);
    expect_near(stroke_points(circle, circle.strokes[0])[0], 600, 500);
    expect_near(stroke_points(circle, circle.strokes[0])[2], 400, 500);
    expect_near(stroke_points(circle, circle.strokes[1])[0], 500, 500);
    // AT through three points: the arc's points all stand on the circle through them.
    PlotDrawing three = read_ok(framed("SP1;PA0,0;PD;AT100,100,200,0,10;"));
    ASSERT_EQ(three.strokes.size(), 1u);
    for (const PlotterPoint& p : stroke_points(three, three.strokes[0]))
        EXPECT_NEAR(std::hypot(p.x - 100, p.y), 100, 1e-6);
    expect_near(stroke_points(three, three.strokes[0]).back(), 200, 0);
    // BZ: a cubic ends at its last point and passes its midpoint at t = 1/2.
    PlotDrawing curve = read_ok(framed("SP1;PA0,0;PD;BZ0,100,100,100,100,0;"));
    ASSERT_EQ(curve.strokes.size(), 1u);
    expect_near(stroke_points(curve, curve.strokes[0]).back(), 100, 0);
    expect_near(stroke_points(curve, curve.strokes[0])[stroke_points(curve, curve.strokes[0]).size() / 2], 50, 75);
}

// However large the radius or fine the chord, a command gives a bounded number of points.
TEST(PlotStreamGroups, HostileParametersStayBounded)
{
    struct Case {
        const char* commands;
        size_t most_points;
    };
    const Case cases[] = {
        {"SP1;CI1000000000,0.0001;", 721 + 1},
        {"SP1;PD;AA0,0,1000000,0;", 721 + 1},
        {"SP1;WG1000000000,0,360,0.001;FT3,0.0001,45;WG1000000000,0,360,0.5;", 2 * 723},
        {"SP1;FT4,0.00001;RA1000000000,1000000000;", 4},
        {"SP1;LT2,0.0001;PD;PA1000000000,1000000000;", 2},
        {"SP1;PD;BZ0,1,1,1,1,0;", 33},
    };
    for (const Case& c : cases) {
        PlotDrawing drawing = read_ok(framed(c.commands));
        EXPECT_LE(point_count(drawing), c.most_points) << c.commands;
        EXPECT_GT(point_count(drawing), 0u) << c.commands;
    }
    // EP and FP draw the polygon buffer again each time: bounded by the stream's size.
    std::string polygon = "SP1;PA0,0;PM0;PD;PE";
    for (int i = 0; i < 10000; ++i) polygon += pe_number(1) + pe_number(i % 2 ? 1 : -1);
    polygon += ";PM2;";
    for (int i = 0; i < 10000; ++i) polygon += "EP;FP;";
    const std::string stream = framed(polygon);
    PlotDrawing repeated = read_ok(stream);
    EXPECT_LE(point_count(repeated), 8 * stream.size() + 4096);
    EXPECT_GT(point_count(repeated), 10000u);
    ASSERT_EQ(repeated.warnings.size(), 2u);
    // The buffer holds 10001 points; the draws allowed alternate EP, FP, EP, ...
    const size_t draws = (8 * stream.size() + 4096) / 10001;
    EXPECT_EQ(repeated.warnings[0],
              "skipped " + std::to_string(10000 - (draws + 1) / 2) + " × EP beyond 8 points a byte of the stream");
    EXPECT_EQ(repeated.warnings[1],
              "skipped " + std::to_string(10000 - draws / 2) + " × FP beyond 8 points a byte of the stream");
    // A PE of many points: one point a pair, read in time linear in the stream.
    std::string pe = "SP1;PD;PE";
    for (int i = 0; i < 100000; ++i) pe += pe_number(1) + pe_number(-1);
    PlotDrawing many = read_ok(framed(pe + ";"));
    ASSERT_EQ(many.strokes.size(), 1u);
    EXPECT_EQ(stroke_points(many, many.strokes[0]).size(), 100001u);
    expect_near(stroke_points(many, many.strokes[0]).back(), 100000, -100000);
}

// The drawing is flat: strokes drawn alike share one style and one dash pattern, the points
// of all strokes stand in one array in the stream's order, the labels' texts in one string.
TEST(PlotStreamGroups, StylesPatternsAndTextsAreShared)
{
    std::string stream = "SP1;";
    for (int i = 0; i < 1000; ++i)
        stream += "SP" + std::to_string(1 + i % 2) + ";LT" + std::to_string(i % 3 ? 2 : 3) + ";PU" + std::to_string(i) +
                  ",0;PD" + std::to_string(i) + ",10;";
    stream += "LT;PU;SP1;SI0.1,0.2;PA5,5;LBone\ntwo\x03;SP2;LBthree\x03;SP1;LBfour\x03;";
    const PlotDrawing drawing = read_ok(framed(stream));
    ASSERT_EQ(drawing.strokes.size(), 1000u);
    // Pens 1 and 2 in line types 2 and 3: four styles, two patterns.
    EXPECT_EQ(drawing.stroke_styles.size(), 4u);
    EXPECT_EQ(drawing.dash_patterns.size(), 2u);
    EXPECT_EQ(drawing.points.size(), 2000u);
    for (size_t i = 0; i < drawing.strokes.size(); ++i) {
        const PlotStroke& stroke = drawing.strokes[i];
        EXPECT_EQ(stroke.first, 2 * i);
        EXPECT_EQ(stroke_style(drawing, stroke).pen, int(1 + i % 2));
        EXPECT_EQ(*stroke_dashes(drawing, stroke), drawing.dash_patterns[i % 3 ? 1 : 0]);
        expect_near(stroke_points(drawing, stroke)[1], double(i), 10);
    }
    EXPECT_EQ(drawing.label_text, "onetwothreefour");
    ASSERT_EQ(drawing.labels.size(), 4u);
    EXPECT_EQ(label_text(drawing, drawing.labels[1]), "two");
    EXPECT_EQ(label_text(drawing, drawing.labels[3]), "four");
    // A style is shared with the label before alone: pen 1, pen 2, pen 1 again.
    EXPECT_EQ(drawing.label_styles.size(), 3u);
    EXPECT_EQ(drawing.labels[1].style, drawing.labels[0].style);
    EXPECT_EQ(label_style(drawing, drawing.labels[3]).pen, 1);
    // A copy holds the same strokes, points and labels; a drawing moved away none.
    PlotDrawing copy = drawing;
    PlotDrawing moved = std::move(copy);
    EXPECT_TRUE(copy.strokes.empty() && copy.points.empty() && copy.labels.empty());
    ASSERT_EQ(moved.points.size(), drawing.points.size());
    EXPECT_EQ(std::memcmp(moved.points.data(), drawing.points.data(), drawing.points.size() * sizeof(PlotterPoint)), 0);
    EXPECT_EQ(moved.strokes.back().first, drawing.strokes.back().first);
    EXPECT_EQ(label_text(moved, moved.labels[2]), "three");
    copy = moved;
    EXPECT_EQ(copy.strokes.size(), 1000u);
}

// An array handed one of its own items as it grows keeps the item, not what the move left.
TEST(PlotStreamGroups, FlatArrayTakesItsOwnItemWhileGrowing)
{
    FlatArray<PlotterPoint> points;
    points.push_back({1, 2});
    for (int i = 0; i < 100; ++i) points.push_back(points.back());
    ASSERT_EQ(points.size(), 101u);
    for (const PlotterPoint& p : points) EXPECT_TRUE(p.x == 1 && p.y == 2) << p.x << ", " << p.y;
}

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
// What a two-point stroke and a one-character label cost on the heap, the arrays' spare
// room included: no block of its own for either (a vector of points and one of dashes a
// stroke, a string a label, took about 160 bytes a stroke and 200 a label).
TEST(PlotStreamGroups, StrokesAndLabelsCostNoHeapBlockOfTheirOwn)
{
    std::string strokes = "SP1;";
    constexpr int count = 200000;
    for (int i = 0; i < count; ++i) strokes += "PU" + std::to_string(i % 5000) + ",7;PD3,4;";
    std::string label = "SP1;LB";
    for (int i = 0; i < count; ++i) label += "a\n";
    label += "\x03;";
    // The heap's blocks and its mapped ones (the large arrays).
    auto heap_in_use = [] {
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
    };
    for (const auto& [stream, most] : {std::pair{framed(strokes), 100}, std::pair{framed(label), 80}}) {
        const size_t before = heap_in_use();
        PlotDrawing drawing;
        std::string error;
        ASSERT_TRUE(read_plot_stream(stream, drawing, error)) << error;
        const size_t used = heap_in_use() - before;
        ASSERT_EQ(drawing.strokes.size() + drawing.labels.size(), size_t(count));
        EXPECT_LE(used, size_t(most) * count) << used / count << " bytes each";
    }
}
#endif

TEST(PlotStreamGroups, PolylineEncodedMovesAndFlags)
{
    // '=' an absolute point, '<' the pen up for the next, relative otherwise; ':' a pen.
    const std::string pe = "PE:" + pe_number(2) + "<=" + pe_number(1000) + pe_number(-20) + pe_number(5) +
                           pe_number(5) + ">" + pe_number(1) + pe_number(3) + pe_number(-3) + ";";
    PlotDrawing drawing = read_ok(framed("SP1;" + pe + "PD;PR1,0;"));
    ASSERT_EQ(drawing.strokes.size(), 2u);
    EXPECT_EQ(stroke_style(drawing, drawing.strokes[0]).pen, 2);
    ASSERT_EQ(stroke_points(drawing, drawing.strokes[0]).size(), 3u);
    expect_near(stroke_points(drawing, drawing.strokes[0])[0], 1000, -20);
    expect_near(stroke_points(drawing, drawing.strokes[0])[1], 1005, -15);
    expect_near(stroke_points(drawing, drawing.strokes[0])[2], 1006.5, -16.5);  // one fractional bit
    // The pen after PE is as it was before: up here, so PD draws anew.
    expect_near(stroke_points(drawing, drawing.strokes[1])[0], 1006.5, -16.5);
}

TEST(PlotStreamGroups, ScalingMapsUserUnits)
{
    // SC onto P1 and P2: anisotropic, isotropic (centred), and by factors.
    PlotDrawing anisotropic = read_ok(framed("IP0,0,1000,2000;SC0,100,0,100;SP1;PA50,50;PD;PR10,10;"));
    ASSERT_EQ(anisotropic.strokes.size(), 1u);
    expect_near(stroke_points(anisotropic, anisotropic.strokes[0])[0], 500, 1000);
    expect_near(stroke_points(anisotropic, anisotropic.strokes[0])[1], 600, 1200);
    PlotDrawing isotropic = read_ok(framed("IP0,0,1000,2000;SC0,100,0,100,1;SP1;PA0,0;PD;PA100,100;"));
    expect_near(stroke_points(isotropic, isotropic.strokes[0])[0], 0, 500);
    expect_near(stroke_points(isotropic, isotropic.strokes[0])[1], 1000, 1500);
    PlotDrawing factors = read_ok(framed("IP100,100;SC0,2,0,3,2;SP1;PA10,10;PD;PA20,20;"));
    expect_near(stroke_points(factors, factors.strokes[0])[0], 120, 130);
    // IW cuts the pen's path to the window.
    PlotDrawing window = read_ok(framed("IW0,0,100,100;SP1;PA-50,50;PD;PA150,50;"));
    ASSERT_EQ(window.strokes.size(), 1u);
    expect_near(stroke_points(window, window.strokes[0])[0], 0, 50);
    expect_near(stroke_points(window, window.strokes[0])[1], 100, 50);
    // SC of an empty range is refused, with its warning.
    PlotDrawing empty = read_ok(framed("SC5,5,0,1;"));
    ASSERT_EQ(empty.warnings.size(), 1u);
    EXPECT_EQ(empty.warnings[0], "skipped 1 × SC of an empty range");
}

TEST(PlotStreamGroups, WindowCutsFills)
{
    // Each fill made while IW's window is set, read with and without the window: within the
    // window the cut fill covers what the whole one does, by its own rule, and nothing
    // outside it; the rings stay near their own size.
    const std::string window = "IW1000,1000,3000,2500;";
    const struct {
        const char* name;
        std::string commands;
    } cases[] = {
        {"RA larger than the window", "PA0,0;RA4000,4000;"},
        {"RR across a corner", "PA2500,2000;RR1000,1000;"},
        {"WG across a side", "PA2000,1000;WG1200,0,360,5;"},
        {"CI filled from the buffer", "PA3000,1750;PM0;CI900;PM2;FP;"},
        {"an even-odd star", "PA2000,500;PM0;PD2600,3000,900,1400,3100,1400,1400,3000,2000,500;PU;PM2;FP0;"},
        {"a nonzero star", "PA2000,500;PM0;PD2600,3000,900,1400,3100,1400,1400,3000,2000,500;PU;PM2;FP1;"},
        {"a ring with a hole, even-odd",
         "PA500,500;PM0;PD3500,500,3500,3000,500,3000;PU;PM1;PA1500,1200;PD2500,1200,2500,2200,1500,2200;PU;"
         "PM2;FP;"},
        {"a hatched ring with a hole, nonzero",
         "FT3,100,45;PA500,500;PM0;PD3500,500,3500,3000,500,3000;PU;PM1;PA1500,1200;PD1500,2200,2500,2200,"
         "2500,1200;PU;PM2;FP1;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PlotDrawing whole = read_ok(framed("SP1;" + c.commands));
        const PlotDrawing cut = read_ok(framed("SP1;" + window + c.commands));
        ASSERT_EQ(whole.fills.size(), 1u);
        ASSERT_EQ(cut.fills.size(), 1u);
        EXPECT_EQ(cut.fills[0].kind, whole.fills[0].kind);
        size_t whole_points = 0, cut_points = 0;
        for (const auto& ring : whole.fills[0].rings) whole_points += ring.size();
        for (const auto& ring : cut.fills[0].rings) {
            cut_points += ring.size();
            for (PlotterPoint p : ring) {
                EXPECT_GE(p.x, 1000);
                EXPECT_LE(p.x, 3000);
                EXPECT_GE(p.y, 1000);
                EXPECT_LE(p.y, 2500);
            }
        }
        EXPECT_LE(cut_points, whole_points + 8);
        // Sample points off any edge: a grid of odd steps, inside the window and around it.
        int covered = 0;
        for (double x = 503; x < 3600; x += 46)
            for (double y = 507; y < 3100; y += 46) {
                const bool in_window = x > 1000 && x < 3000 && y > 1000 && y < 2500;
                const bool expected = in_window && covers(whole.fills[0], {x, y});
                EXPECT_EQ(covers(cut.fills[0], {x, y}), expected) << x << "," << y;
                covered += expected;
            }
        EXPECT_GT(covered, 0);
    }
    // A fill wholly outside the window is none; one about the window fills the window alone.
    EXPECT_TRUE(read_ok(framed("SP1;" + window + "PA3500,0;RA4000,4000;PA0,0;WG300,0,90;")).fills.empty());
    const PlotDrawing about = read_ok(framed("SP1;" + window + "PA0,0;RA4000,4000;"));
    ASSERT_EQ(about.fills.size(), 1u);
    ASSERT_EQ(about.fills[0].rings.size(), 1u);
    EXPECT_EQ(about.fills[0].rings[0].size(), 4u);
    // The window's strokes are still cut as before, and IW alone lifts the window.
    const PlotDrawing lifted = read_ok(framed("SP1;" + window + "IW;PA0,0;RA4000,4000;"));
    ASSERT_EQ(lifted.fills.size(), 1u);
    expect_near(lifted.fills[0].rings[0][0], 0, 0);
}

TEST(PlotStreamGroups, PolygonsFillAndEdge)
{
    // PM0 ... PM2: the ring in the buffer; FP fills it, EP edges it, closing it when the
    // pen was down as it closed, and open otherwise.
    PlotDrawing closed = read_ok(framed("SP2;PA0,0;PM0;PD;PA100,0,100,100;PM2;PU;FP;EP;"));
    ASSERT_EQ(closed.fills.size(), 1u);
    ASSERT_EQ(closed.fills[0].rings.size(), 1u);
    EXPECT_EQ(closed.fills[0].rings[0].size(), 3u);
    EXPECT_EQ(closed.fills[0].pen, 2);
    ASSERT_EQ(closed.strokes.size(), 1u);
    EXPECT_EQ(stroke_points(closed, closed.strokes[0]).size(), 4u);
    PlotDrawing open = read_ok(framed("SP2;PA0,0;PM0;PD;PA100,0,100,100;PU;PM2;EP;"));
    ASSERT_EQ(open.strokes.size(), 1u);
    EXPECT_EQ(stroke_points(open, open.strokes[0]).size(), 3u);
    // RA fills the rectangle from the pen to the corner; ER edges one; the pen stays.
    PlotDrawing rectangles = read_ok(framed("SP1;PA10,10;FT3,50,45;RA110,60;ER-10,-10;PD;PR1,0;"));
    ASSERT_EQ(rectangles.fills.size(), 1u);
    EXPECT_EQ(rectangles.fills[0].kind, FillKind::hatched);
    EXPECT_EQ(rectangles.fills[0].spacing, 50);
    EXPECT_EQ(rectangles.fills[0].angle, 45);
    ASSERT_EQ(rectangles.strokes.size(), 2u);
    EXPECT_EQ(stroke_points(rectangles, rectangles.strokes[0]).size(), 5u);
    expect_near(stroke_points(rectangles, rectangles.strokes[1])[0], 10, 10);
    // WG: a wedge from the pen position.
    PlotDrawing wedge = read_ok(framed("SP1;PA0,0;FT10,25;WG100,0,90,45;"));
    ASSERT_EQ(wedge.fills.size(), 1u);
    EXPECT_EQ(wedge.fills[0].shading, 0.25);
    expect_near(wedge.fills[0].rings[0].back(), 0, 100);
}

TEST(PlotStreamGroups, LineTypesAndAttributes)
{
    // LT2 at 4 % of the P1-P2 diagonal (portrait A4 area: 7910 x 10860), 50 % dash, 50 % gap.
    PlotDrawing dashed = read_ok(framed("SP1;LT2;PD;PA100,0;LT;PA200,0;"));
    ASSERT_EQ(dashed.strokes.size(), 2u);
    const double pattern = 0.04 * std::hypot(7910.0, 10860.0);
    ASSERT_EQ(dashes_of(dashed, dashed.strokes[0]).size(), 2u);
    EXPECT_DOUBLE_EQ(dashes_of(dashed, dashed.strokes[0])[0], pattern / 2);
    EXPECT_TRUE(dashes_of(dashed, dashed.strokes[1]).empty());
    // In mm with mode 1; UL's own pattern normalised to 100 %.
    PlotDrawing user = read_ok(framed("UL3,1,3;SP1;LT3,10,1;PD;PA100,0;"));
    ASSERT_EQ(dashes_of(user, user.strokes[0]).size(), 2u);
    EXPECT_DOUBLE_EQ(dashes_of(user, user.strokes[0])[0], 100);
    EXPECT_DOUBLE_EQ(dashes_of(user, user.strokes[0])[1], 300);
    // LT0: a dot at each end of each vector.
    PlotDrawing dots = read_ok(framed("SP1;LT0;PD;PA100,0,200,0;"));
    EXPECT_EQ(dots.strokes.size(), 4u);
    // LA: butt ends and mitred joins.
    PlotDrawing attributes = read_ok(framed("LA1,1,2,1;SP1;PD;PA100,0;"));
    EXPECT_EQ(stroke_style(attributes, attributes.strokes[0]).end, LineEnd::butt);
    EXPECT_EQ(stroke_style(attributes, attributes.strokes[0]).join, LineJoin::miter);
    // PC gives a pen its colour, NP the default palette (pen 1 black).
    PlotDrawing colours = read_ok(framed("PC2,255,128,0;SP2;PD;PA1,0;NP;SP1;PA2,0;"));
    ASSERT_EQ(colours.strokes.size(), 2u);
    EXPECT_EQ(stroke_style(colours, colours.strokes[0]).rgb, 0xFF8000);
    EXPECT_EQ(stroke_style(colours, colours.strokes[1]).rgb, 0x000000);
    // IN gives the palette back its default colours.
    PlotDrawing reset = read_ok(framed("PC2,255,128,0;IN;SP2;PD;PA1,0;"));
    EXPECT_EQ(stroke_style(reset, reset.strokes[0]).rgb, 0xFF0000);  // pen 2: red
    // WU1: PW in percent of the diagonal.
    PlotDrawing relative = read_ok(framed("IP0,0,4000,3000;WU1;PW1;SP1;PD;PA1,0;"));
    EXPECT_DOUBLE_EQ(stroke_style(relative, relative.strokes[0]).width_mm, 50.0 / 40);
}

// Widths and sizes the sheet cannot hold are limited to it; negative ones are refused with
// one warning a kind and change nothing; SI of 0 draws nothing.
TEST(PlotStreamGroups, WidthsAndSizesAreLimitedAndNegativesRefused)
{
    PlotDrawing wide = read_ok(framed("PW1000000;SP1;PD;PA1,0;"));
    EXPECT_DOUBLE_EQ(stroke_style(wide, wide.strokes[0]).width_mm,
                     2 * (271.5 + 197.75));  // covers the plot area from anywhere
    PlotDrawing negative = read_ok(framed("PW0.5;PW-5;PW-1,1;SP1;PD;PA1,0;"));
    EXPECT_EQ(stroke_style(negative, negative.strokes[0]).width_mm, 0.5);
    ASSERT_EQ(negative.warnings.size(), 1u);
    EXPECT_EQ(negative.warnings[0], "skipped 2 × PW with a negative width");
    PlotDrawing big = read_ok(framed("SI1000000,1000000;SP1;LBA\x03"));
    ASSERT_EQ(big.labels.size(), 1u);
    EXPECT_DOUBLE_EQ(label_style(big, big.labels[0]).char_width, 10860);
    PlotDrawing negative_size = read_ok(framed("SI0.1,0.2;SI-1,1;SP1;LBA\x03"));
    EXPECT_DOUBLE_EQ(label_style(negative_size, negative_size.labels[0]).char_width, 40);
    ASSERT_EQ(negative_size.warnings.size(), 1u);
    EXPECT_EQ(negative_size.warnings[0], "skipped 1 × SI with a negative size");
    PlotDrawing zero = read_ok(framed("SI0,0;SP1;LBnothing\x03"));
    EXPECT_TRUE(zero.labels.empty());
    EXPECT_TRUE(zero.warnings.empty());
}

TEST(PlotStreamGroups, CharacterGroup)
{
    // DT changes the terminator, DT; gives ETX back.
    PlotDrawing terminators = read_ok(framed("SP1;DT*;LBone*DT;LBtwo\x03"));
    ASSERT_EQ(terminators.labels.size(), 2u);
    EXPECT_EQ(label_text(terminators, terminators.labels[1]), "two");
    // DT's mode 0 prints the terminator.
    PlotDrawing printed = read_ok(framed("SP1;DT#,0;LBa#"));
    ASSERT_EQ(printed.labels.size(), 1u);
    EXPECT_EQ(label_text(printed, printed.labels[0]), "a#");
    // A line feed starts a line two character heights down, the carriage return at the start.
    PlotDrawing lines = read_ok(framed("SP1;SI0.1,0.2;PA100,1000;LBab\r\ncd\x03"));
    ASSERT_EQ(lines.labels.size(), 2u);
    expect_near(lines.labels[1].origin, 100, 1000 - 2 * 80);
    // LO5 centres the label on the pen position; DI turns its base line.
    PlotDrawing centred = read_ok(framed("SP1;SI0.1,0.2;PA1000,1000;LO5;LBab\x03"));
    expect_near(centred.labels[0].origin, 1000 - 2 * 1.5 * 40 / 2, 1000 - 80.0 / 2);
    PlotDrawing turned = read_ok(framed("SP1;DI0,1;SL0.5;ES1;LBab\x03"));
    EXPECT_DOUBLE_EQ(label_style(turned, turned.labels[0]).run, 0);
    EXPECT_DOUBLE_EQ(label_style(turned, turned.labels[0]).rise, 1);
    EXPECT_DOUBLE_EQ(label_style(turned, turned.labels[0]).slant, 0.5);
    EXPECT_DOUBLE_EQ(label_style(turned, turned.labels[0]).spacing, 2);
    // CP moves by cells; the label after it stands there.
    PlotDrawing moved = read_ok(framed("SP1;SI0.1,0.2;PA0,0;CP2,1;LBa\x03"));
    expect_near(moved.labels[0].origin, 2 * 60, 160);  // lines count upward
    // DV: the pen after a label stands below its last cell, where the stroke font would draw
    // the next character (cells of two character heights, times ES's spacing).
    const struct {
        const char* commands;
        double x, y, cell;
    } columns[] = {
        {"DV1;PA100,1000;LBabc\x03LBd\x03", 100, 1000 - 3 * 160, 160},
        {"DV1;ES0.5;PA100,1000;LBabc\x03LBd\x03", 100, 1000 - 3 * 240, 240},
        {"DV1;DI0,1;PA100,1000;LBabc\x03LBd\x03", 100 + 3 * 160, 1000, 160},
    };
    for (const auto& c : columns) {
        SCOPED_TRACE(c.commands);
        const PlotDrawing column = read_ok(framed(std::string("SP1;SI0.1,0.2;") + c.commands));
        ASSERT_EQ(column.labels.size(), 2u);
        expect_near(column.labels[1].origin, c.x, c.y);
        const PlotLabelStyle& style = label_style(column, column.labels[0]);
        EXPECT_DOUBLE_EQ(style.char_height * 2 * style.spacing, c.cell);  // as the stroke font steps
    }
    // CP alone: a carriage return and line feed, to the start of the label's line one line
    // down, after a label, after CP with cells and after a move; in the direction DI sets.
    const struct {
        const char* commands;
        double x, y;
    } returns[] = {
        {"PA100,1000;LBabc\x03"
         "CP;LBd\x03",
         100, 1000 - 160},
        {"PA100,1000;LBab\r\ncd\x03"
         "CP;LBd\x03",
         100, 1000 - 2 * 160},
        {"PA100,1000;LBab\x03"
         "CP3,0;CP;LBd\x03",
         100, 1000 - 160},
        {"PA100,1000;CP;CP;LBd\x03", 100, 1000 - 2 * 160},
        {"PA100,1000;LBab\x03"
         "CP0,1;CP;LBd\x03",
         100, 1000},
        {"PA100,1000;LBab\x03PA500,500;CP;LBd\x03", 500, 500 - 160},
        {"DI0,1;PA100,1000;LBab\x03"
         "CP;LBd\x03",
         100 + 160, 1000},
    };
    for (const auto& c : returns) {
        SCOPED_TRACE(c.commands);
        const PlotDrawing returned = read_ok(framed(std::string("SP1;SI0.1,0.2;") + c.commands));
        ASSERT_FALSE(returned.labels.empty());
        expect_near(returned.labels.back().origin, c.x, c.y);
    }
}

// The PCL around HP-GL/2 and the plotters' own streams.
TEST(PlotStreamGroups, PclContextAndPlotterStreams)
{
    // PCL's landscape page (ESC &l1O) turns the sheet; RO270 on it turns it back to portrait.
    PlotDrawing landscape = read_ok(
        "\x1b"
        "E\x1b&l1O\x1b%0BIN;SP1;PD;PA1,1;\x1b%0A\x1b"
        "E");
    EXPECT_TRUE(landscape.landscape_sheet);
    EXPECT_TRUE(landscape.warnings.empty());
    // The picture frame (ESC *c#X and #Y in decipoints) sets P1 and P2: SC's 100 % is its corner.
    PlotDrawing framed_picture = read_ok(
        "\x1b"
        "E\x1b*c3600x2880Y\x1b%0BIN;SC0,1,0,1;SP1;PD;PA1,1;\x1b"
        "E");
    ASSERT_EQ(framed_picture.strokes.size(), 1u);
    expect_near(stroke_points(framed_picture, framed_picture.strokes[0])[1], 5080, 4064);
    EXPECT_TRUE(framed_picture.warnings.empty());
    // A plotter's stream: device control (ESC .) around it, no PCL, the sheet landscape.
    PlotDrawing plotter = read_ok("\x1b.Y\n\x1b.I81;;17:\x1b.N;19:IN;SP1;PD;PA10,0;\x1b.Z");
    EXPECT_TRUE(plotter.landscape_sheet);
    EXPECT_EQ(plotter.strokes.size(), 1u);
    EXPECT_TRUE(plotter.warnings.empty());
    // Reals with an exponent, as some programs write them; a quoted string in CO.
    PlotDrawing reals = read_ok("IN;CO\"a comment; PD\";SP1;PD;PA1e2,2.5e-1;");
    ASSERT_EQ(reals.strokes.size(), 1u);
    expect_near(stroke_points(reals, reals.strokes[0])[1], 100, 0.25);
    // HP-GL/1's output and paper commands have nothing to draw and are no warning.
    PlotDrawing output = read_ok("IN;SP1;PD;PA1,1;OE;OI;PG;EC;NR;");
    EXPECT_TRUE(output.warnings.empty());
}

// The sheet as shown: portrait in PCL unless RO turns it by 90 or 270 degrees; landscape for
// a plotter's stream and PCL's landscape page, which RO90 and RO270 turn upright.
TEST(PlotStreamGroups, SheetOrientation)
{
    struct Case {
        std::string bytes;
        bool landscape;
    };
    const Case cases[] = {
        {framed("RO0;SP1;PD;PA1,1;"), false},
        {framed("RO90;SP1;PD;PA1,1;"), true},
        {framed("RO180;SP1;PD;PA1,1;"), false},
        {framed("RO270;SP1;PD;PA1,1;"), true},
        {"IN;SP1;PD;PA1,1;", true},
        {"IN;RO90;SP1;PD;PA1,1;", false},
        {"IN;RO270;SP1;PD;PA1,1;", false},
        {"\x1b"
         "E\x1b&l1O\x1b%0BIN;RO270;SP1;PD;PA1,1;\x1b"
         "E",
         false},
        {"\x1b"
         "E\x1b&l1O\x1b%0BIN;SP1;PD;PA1,1;\x1b"
         "E",
         true},
    };
    for (const Case& c : cases) {
        PlotPage page;
        plot_page_of(read_ok(c.bytes), page);
        EXPECT_EQ(page.width_mm > page.height_mm, c.landscape) << c.bytes;
        // P1 and P2 span the plot area as the sheet shows it: SC's 100 % is its far corner.
        PlotDrawing scaled = read_ok(c.bytes.substr(0, c.bytes.find("SP1")) + "SC0,1,0,1;SP1;PD;PA0,0,1,1;" +
                                     c.bytes.substr(c.bytes.find("PA1,1;") + 6));
        ASSERT_EQ(scaled.strokes.size(), 1u) << c.bytes;
        expect_near(stroke_points(scaled, scaled.strokes[0])[2], page.area_width, page.area_height);
    }
}

// The writers get what the reader keeps: dashes laid along the stroke, fills under it, PC's
// colours. The SVG shows each as a plain element.
TEST(PlotStreamGroups, WritersDrawFillsDashesAndColours)
{
    PlotDrawing drawing =
        read_ok(framed("PC1,255,0,0;SP1;PA100,100;FT1;RA1100,1100;FT3,100,0;RA2100,2100;"
                       "LT2,100,1;PD;PA2100,100;"));
    std::string svg;
    write_plot_svg(drawing, svg);
    EXPECT_NE(svg.find("<path stroke=\"none\" fill=\"#FF0000\" fill-rule=\"evenodd\" d=\"M100 100 L1100 100 "
                       "L1100 1100 L100 1100Z\"/>"),
              std::string::npos)
        << svg;
    // A label turned by DI: its text layer turned with it.
    std::string turned;
    write_plot_svg(read_ok(framed("SP1;PA100,200;DI0,1;LBup\x03")), turned);
    EXPECT_NE(turned.find(" transform=\"rotate(-90 "), std::string::npos) << turned;
    // The hatch lines 100 units apart across the second rectangle, from the pen (which RA
    // leaves where it was) to its corner: y = 100, 200, ... 2000, the top edge taken as outside.
    const size_t hatch = svg.find("<path stroke=\"#FF0000\"");
    ASSERT_NE(hatch, std::string::npos);
    const std::string hatch_path = svg.substr(hatch, svg.find('\n', hatch) - hatch);
    size_t lines = 0;
    for (char c : hatch_path) lines += c == 'M';
    EXPECT_EQ(lines, 20u) << hatch_path;
    // LT2 of 100 mm: dashes of 50 mm (2000 units) along a line of 2000: one dash, no more.
    PlotPage page;
    plot_page_of(drawing, page);
    InkBox box;
    InkWalk walk;
    ink_box_of(drawing, page, box);
    ink_walk_start(drawing, page, box, walk);
    InkPiece piece;
    size_t pieces = 0;
    while (next_ink_piece(walk, piece)) ++pieces;
    EXPECT_EQ(pieces, 1u);
    PlotDrawing dashed = read_ok(framed("SP1;LT2,1,1;PD;PA400,0;"));  // 20-unit dashes and gaps
    plot_page_of(dashed, page);
    ink_box_of(dashed, page, box);
    ink_walk_start(dashed, page, box, walk);
    pieces = 0;
    while (next_ink_piece(walk, piece)) {
        ++pieces;
        ASSERT_EQ(piece.count, 2u);
        EXPECT_NEAR(piece.points[1].x - piece.points[0].x, 20, 1e-9);
    }
    EXPECT_EQ(pieces, 10u);
    // A pattern finer than 0.5 mm is drawn solid: one piece, however long the line.
    PlotDrawing fine = read_ok(framed("SP1;LT2,0.0001,1;PD;PA1000000000,0;"));
    plot_page_of(fine, page);
    ink_box_of(fine, page, box);
    ink_walk_start(fine, page, box, walk);
    pieces = 0;
    while (next_ink_piece(walk, piece)) ++pieces;
    EXPECT_EQ(pieces, 1u);
}

}  // namespace
