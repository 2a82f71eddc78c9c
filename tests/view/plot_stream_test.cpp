// The reader of the HP-GL/2 stream, on the golden plots and on small streams that show one
// command each; the errors on bad input; the stroke font's layout.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "view/plot_stream.h"
#include "view/stroke_font.h"

namespace {

std::string golden(const char* name)
{
    return read_file(std::string(std::getenv("INTERSECT_SOURCE_DIR")) + "/tests/golden/" + name);
}

// The stream of a plot with the given HP-GL/2 commands, as the plot program frames it.
std::string framed(const std::string& commands)
{
    return "\x1b"
           "E\x1b%0BIN;" +
           commands +
           "SP0;\x1b"
           "E";
}

PlotDrawing read_ok(const std::string& bytes)
{
    PlotDrawing drawing;
    std::string error;
    EXPECT_TRUE(read_plot_stream(bytes, drawing, error)) << error;
    return drawing;
}

std::string read_error(const std::string& bytes)
{
    PlotDrawing drawing;
    std::string error;
    EXPECT_FALSE(read_plot_stream(bytes, drawing, error)) << "accepted: " << bytes;
    return error;
}

void expect_points(std::span<const PlotterPoint> got, std::vector<PlotterPoint> points)
{
    ASSERT_EQ(got.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(got[i].x, points[i].x) << "point " << i;
        EXPECT_EQ(got[i].y, points[i].y) << "point " << i;
    }
}
void expect_points(const PlotDrawing& drawing, const PlotStroke& stroke, std::vector<PlotterPoint> points)
{
    expect_points(stroke_points(drawing, stroke), std::move(points));
}

TEST(PlotStream, GoldenRotatedPlot)
{
    PlotDrawing drawing = read_ok(golden("intersect-plot-o0.plt"));
    EXPECT_EQ(drawing.rotation, 90);
    EXPECT_EQ(drawing.speed, 20);
    EXPECT_TRUE(drawing.warnings.empty());
    // The frame: one run in pen 8 at 0.1 mm, the outline from the origin along x first.
    ASSERT_GE(drawing.strokes.size(), 3u);
    EXPECT_EQ(stroke_style(drawing, drawing.strokes[0]).pen, 8);
    EXPECT_EQ(stroke_style(drawing, drawing.strokes[0]).width_mm, 0.1);
    expect_points(drawing, drawing.strokes[0], {{0, 0}, {10859, 0}, {10859, 7909}, {0, 7909}, {0, 0}});
    // The axes, then 58 tick marks in pen 7, then the two lines at the default width.
    expect_points(drawing, drawing.strokes[1], {{0, 4015}, {10859, 4015}});
    expect_points(drawing, drawing.strokes[2], {{4015, 0}, {4015, 7909}});
    ASSERT_EQ(drawing.strokes.size(), 3u + 58u + 2u);
    for (size_t i = 3; i < 61; ++i) {
        EXPECT_EQ(stroke_style(drawing, drawing.strokes[i]).pen, 7);
        EXPECT_EQ(stroke_style(drawing, drawing.strokes[i]).width_mm, 0.1);
    }
    const PlotStroke& first_line = drawing.strokes[61];
    EXPECT_EQ(stroke_style(drawing, first_line).pen, 2);
    EXPECT_EQ(stroke_style(drawing, first_line).width_mm, default_pen_width_mm);
    expect_points(drawing, first_line, {{3011, 0}, {3011, 7909}});
    EXPECT_EQ(stroke_style(drawing, drawing.strokes[62]).pen, 3);
    expect_points(drawing, drawing.strokes[62], {{0, 6372}, {10859, 5155}});
    // Six labels in the pen of the last stroke, 0.09 x 0.2 cm, 140 units apart.
    const char* texts[] = {"Schnitt zweier Geraden:",
                           "Gerade1; Punkt(-5.00/-2.80) Richtungsvektor( 0.00/ 0.71)",
                           "Gerade2: Punkt( 6.18/ 8.81) Richtungsvektor( 0.99/-0.11)",
                           "Weltgrenzen: X von -20.0 bis  34.1   Y von -20.0 bis  19.4",
                           "1 Einheit entspricht 0.500  cm",
                           "Schnittpunkt: (-5.00/10.06)"};
    ASSERT_EQ(drawing.labels.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(label_text(drawing, drawing.labels[i]), texts[i]);
        EXPECT_EQ(label_style(drawing, drawing.labels[i]).pen, 3);
        EXPECT_EQ(drawing.labels[i].origin.x, 20);
        EXPECT_EQ(drawing.labels[i].origin.y, 7770 - 140 * double(i));
        EXPECT_DOUBLE_EQ(label_style(drawing, drawing.labels[i]).char_width, 36);
        EXPECT_DOUBLE_EQ(label_style(drawing, drawing.labels[i]).char_height, 80);
    }
}

TEST(PlotStream, GoldenUnrotatedPlot)
{
    PlotDrawing drawing = read_ok(golden("intersect-plot-o1.plt"));
    EXPECT_EQ(drawing.rotation, 0);
    EXPECT_TRUE(drawing.warnings.empty());
    expect_points(drawing, drawing.strokes[0], {{0, 2548}, {7909, 2548}, {7909, 8309}, {0, 8309}, {0, 2548}});
    EXPECT_EQ(drawing.labels.size(), 6u);
}

// Every stream cut short of its end is refused: the plot program closes each plot with
// the PCL reset, so no prefix is a complete plot.
TEST(PlotStream, EveryTruncationIsRefused)
{
    for (const char* name : {"intersect-plot-o0.plt", "intersect-plot-o1.plt"}) {
        const std::string bytes = golden(name);
        for (size_t length = 0; length < bytes.size(); ++length) {
            PlotDrawing drawing;
            std::string error;
            ASSERT_FALSE(read_plot_stream(std::string_view(bytes).substr(0, length), drawing, error))
                << name << " cut to " << length << " bytes";
            ASSERT_FALSE(error.empty());
        }
    }
}

TEST(PlotStream, BadInputIsRefusedWithItsReason)
{
    struct Case {
        std::string bytes;
        std::string reason;
    };
    const Case cases[] = {
        {"", "empty: no plot stream in it"},
        {"Hello, world\n", "not HP-GL/2: it begins with neither the PCL reset nor an HP-GL/2 command"},
        {"\x89PNG\r\n\x1a\n", "not HP-GL/2: it begins with neither the PCL reset nor an HP-GL/2 command"},
        {"\x1b"
         "Ehello\x1b"
         "E",
         "not HP-GL/2: byte 0x68 at offset 2 outside HP-GL/2, in PCL text"},
        {"\x1b"
         "E\x1b"
         "E",
         "not HP-GL/2: a PCL job that never switches into HP-GL/2"},
        {framed("PU;PA1,\x01;"), "not HP-GL/2: byte 0x01 at offset 16 is no number"},
        {framed("PU;PA1,2,3;"), "not HP-GL/2: PA with an odd number of coordinates at offset 20"},
        {framed("PA1e9999,0;"), "not HP-GL/2: the number at offset 11 is out of range"},
        {framed("PA1e,0;"), "not HP-GL/2: PA with an odd number of coordinates at offset 12"},
        {framed("PA99999999999,0;"), "not HP-GL/2: the number at offset 11 is out of range"},
        {framed("SP-1;"), "not HP-GL/2: pen -1 at offset 14"},
        {framed("4PU;"), "not HP-GL/2: byte 0x34 at offset 9"},
        {"\x1b"
         "E\x1b%0BIN;LBtext",
         "truncated: the stream ends inside the label at offset 11"},
        {"\x1b"
         "E\x1b%0BIN;PD;PA10,10;",
         "truncated: the stream ends without the closing PCL reset (ESC E)"},
        {"\x1b"
         "E\x1b%0BIN;P",
         "truncated: the stream ends inside a command"},
        {"\x1b"
         "E\x1b%0",
         "truncated: the stream ends inside an escape sequence"},
    };
    for (const Case& c : cases) EXPECT_EQ(read_error(c.bytes), c.reason) << c.bytes;
}

TEST(PlotStream, PlainHpglWithoutPclIsRead)
{
    PlotDrawing drawing = read_ok("IN;SP2;PD;PA100,0;");
    ASSERT_EQ(drawing.strokes.size(), 1u);
    expect_points(drawing, drawing.strokes[0], {{0, 0}, {100, 0}});
}

// The commands one by one: each shows in the drawing as a plotter would draw it.
TEST(PlotStream, CommandsTakeEffect)
{
    // PR moves relative; lower-case mnemonics and spaces are HP-GL/2 too.
    PlotDrawing relative = read_ok(framed("sp4;pu;pa100,100;pd;pr 10,0,0,20;"));
    ASSERT_EQ(relative.strokes.size(), 1u);
    EXPECT_EQ(stroke_style(relative, relative.strokes[0]).pen, 4);
    expect_points(relative, relative.strokes[0], {{100, 100}, {110, 100}, {110, 120}});
    EXPECT_DOUBLE_EQ(relative.pen_up_travel, std::hypot(100.0, 100.0));

    // PW with a pen number sets that pen alone; PW alone the default for all.
    PlotDrawing widths = read_ok(framed("PW0.5,2SP2;PD;PA1,0;SP3;PD;PA2,0;PWSP2;PD;PA3,0;"));
    ASSERT_EQ(widths.strokes.size(), 3u);
    EXPECT_EQ(stroke_style(widths, widths.strokes[0]).width_mm, 0.5);
    EXPECT_EQ(stroke_style(widths, widths.strokes[1]).width_mm, default_pen_width_mm);
    EXPECT_EQ(stroke_style(widths, widths.strokes[2]).width_mm, default_pen_width_mm);
    EXPECT_EQ(widths.pen_changes, 3);

    // Pen 0 draws nothing: the pen is put away.
    PlotDrawing no_pen = read_ok(framed("SP0;PD;PA50,50;"));
    EXPECT_TRUE(no_pen.strokes.empty());

    // DT changes the label terminator; SI without sizes takes the default size.
    PlotDrawing labels = read_ok(framed("DT*;SI;PU;PA5,6;LBone*SI,0.1,0.2LBtwo*"));
    ASSERT_EQ(labels.labels.size(), 2u);
    EXPECT_EQ(label_text(labels, labels.labels[0]), "one");
    EXPECT_DOUBLE_EQ(label_style(labels, labels.labels[0]).char_width, default_char_width_cm * 400);
    EXPECT_EQ(label_text(labels, labels.labels[1]), "two");
    // The second label stands behind the first: three cells of 1.5 widths on.
    EXPECT_DOUBLE_EQ(labels.labels[1].origin.x, 5 + 3 * 1.5 * default_char_width_cm * 400);

    // RO after the drawing began is not taken back onto what is drawn.
    PlotDrawing late_rotation = read_ok(framed("SP1;PD;PA1,1;RO90"));
    EXPECT_EQ(late_rotation.rotation, 0);
    ASSERT_EQ(late_rotation.warnings.size(), 1u);
    EXPECT_EQ(late_rotation.warnings[0], "skipped 1 × RO after the drawing began");
}

// What the reader does not know is skipped with its parameters, one warning line a kind,
// and the rest is drawn as without it.
// Every form of number the reader takes gives the value strtod gives its text, sign of zero
// included: plain integers take a shorter road than reals and exponents.
TEST(PlotStream, NumbersAreTheirDecimalValues)
{
    for (const char* number : {"7", "-7", "+7", "0", "-0", "+0", "0001073741823", "1073741823", "-1073741823",
                               "000000000000000000012", "12.5", "-.25", "3.", "12e1", "-4.5e-3", "999999999.9999999"}) {
        SCOPED_TRACE(number);
        const PlotDrawing drawing = read_ok(framed(std::string("SP1;PA0,0;PD") + number + ",1;"));
        ASSERT_EQ(drawing.strokes.size(), 1u);
        ASSERT_EQ(stroke_points(drawing, drawing.strokes[0]).size(), 2u);
        const double x = stroke_points(drawing, drawing.strokes[0])[1].x, expected = std::strtod(number, nullptr);
        EXPECT_EQ(x, expected);
        EXPECT_EQ(std::signbit(x), std::signbit(expected));
    }
    EXPECT_NE(read_error(framed("SP1;PD1073741824,0;")).find("out of range"), std::string::npos);
    EXPECT_NE(read_error(framed("SP1;PD-0001073741824,0;")).find("out of range"), std::string::npos);
}

TEST(PlotStream, UnknownCommandsAreSkippedWithOneWarningEach)
{
    PlotDrawing plain = read_ok(framed("SP1;PD;PA10,10;PA20,0;"));
    PlotDrawing extra = read_ok(framed("QQ50;SP1;QQ5,1;PD;PA10,10;ZZ1;PA20,0;"));
    ASSERT_EQ(extra.warnings.size(), 2u);
    EXPECT_EQ(extra.warnings[0], "skipped 2 × QQ");
    EXPECT_EQ(extra.warnings[1], "skipped 1 × ZZ");
    ASSERT_EQ(extra.strokes.size(), plain.strokes.size());
    expect_points(extra, extra.strokes[0], {{0, 0}, {10, 10}, {20, 0}});
    // A PCL command outside HP-GL/2 as well.
    PlotDrawing pcl = read_ok(
        "\x1b"
        "E\x1b(s3B\x1b%1BIN;SP1;PD;PA5,5;\x1b"
        "E");
    ASSERT_EQ(pcl.warnings.size(), 1u);
    EXPECT_EQ(pcl.warnings[0], "skipped 1 × PCL command");
    EXPECT_EQ(pcl.strokes.size(), 1u);
}

// A label's glyphs: the capitals as high as SI's height, standing on the label's base line,
// each character in its cell of 1.5 widths.
TEST(StrokeFont, LabelLayout)
{
    PlotDrawing drawing;
    add_plot_label(drawing, PlotLabelStyle{3, 0.35, 36, 80}, {100, 200}, "HH");
    std::vector<std::vector<PlotterPoint>> strokes;
    layout_label(drawing, drawing.labels[0], strokes);
    ASSERT_EQ(strokes.size(), 6u);  // H: two stems and a bar, twice
    double low = 1e9, high = -1e9, left = 1e9, right = -1e9;
    for (size_t i = 0; i < 3; ++i)
        for (const PlotterPoint& p : strokes[i]) {
            low = std::min(low, p.y), high = std::max(high, p.y);
            left = std::min(left, p.x), right = std::max(right, p.x);
        }
    EXPECT_DOUBLE_EQ(low, 200);
    EXPECT_DOUBLE_EQ(high, 280);
    // Centred on the body, the first width of the cell: H is 14 of the font's 16 units wide.
    EXPECT_DOUBLE_EQ((left + right) / 2, 100 + 18);
    EXPECT_DOUBLE_EQ(right - left, 36.0 * 14 / 16);
    EXPECT_DOUBLE_EQ(strokes[3][0].x - strokes[0][0].x, 54);
    // Bytes outside printable ASCII are drawn as '?'.
    add_plot_label(drawing, PlotLabelStyle{1, 0.35, 36, 80}, {0, 0}, "\x84");
    add_plot_label(drawing, PlotLabelStyle{1, 0.35, 36, 80}, {0, 0}, "?");
    std::vector<std::vector<PlotterPoint>> odd, question;
    layout_label(drawing, drawing.labels[1], odd);
    layout_label(drawing, drawing.labels[2], question);
    ASSERT_EQ(odd.size(), question.size());
    ASSERT_FALSE(odd.empty());
    expect_points(odd[0], question[0]);
}

}  // namespace
