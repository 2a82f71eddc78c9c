// The SVG document: true size, the plot area where the sheet has it, every stroke and
// glyph stroke as a polyline in its pen's colour and width, and the labels' text.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/support/files.h"
#include "view/plot_stream.h"
#include "view/stroke_font.h"
#include "view/svg_writer.h"

namespace {

size_t count_of(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

PlotDrawing golden_drawing(const char* name)
{
    PlotDrawing drawing;
    std::string error;
    const std::string bytes = read_file(std::string(std::getenv("INTERSECT_SOURCE_DIR")) + "/tests/golden/" + name);
    EXPECT_TRUE(read_plot_stream(bytes, drawing, error)) << error;
    return drawing;
}

TEST(SvgWriter, GoldenRotatedPlot)
{
    PlotDrawing drawing = golden_drawing("intersect-plot-o0.plt");
    std::string svg;
    write_plot_svg(drawing, svg);
    // A4 landscape, one viewBox unit a plotter unit; the plot area of 271.5 x 197.75 mm in
    // the middle, the plot's origin at its lower-left corner; the clip half the widest pen
    // (0.35 mm, 14 units) beyond it.
    EXPECT_NE(svg.find("width=\"297mm\" height=\"210mm\" viewBox=\"0 0 11880 8400\""), std::string::npos);
    EXPECT_NE(
        svg.find("<clipPath id=\"plot-area\"><rect x=\"-7\" y=\"-7\" width=\"10874\" height=\"7924\"/></clipPath>"),
        std::string::npos);
    EXPECT_NE(svg.find("transform=\"translate(510,8155) scale(1,-1)\""), std::string::npos);
    EXPECT_NE(
        svg.find("<polyline stroke=\"#555555\" stroke-width=\"4\" points=\"0,0 10859,0 10859,7909 0,7909 0,0\"/>"),
        std::string::npos);
    EXPECT_NE(svg.find("<polyline stroke=\"#00AA00\" stroke-width=\"14\" points=\"3011,0 3011,7909\"/>"),
              std::string::npos);
    size_t glyph_strokes = 0;
    for (const PlotLabel& label : drawing.labels) {
        std::vector<std::vector<PlotterPoint>> strokes;
        layout_label(drawing, label, strokes);
        glyph_strokes += strokes.size();
    }
    EXPECT_EQ(count_of(svg, "<polyline "), drawing.strokes.size() + glyph_strokes);
    EXPECT_EQ(count_of(svg, "<polyline stroke=\"#AAAAAA\" stroke-width=\"4\""), 58u);
    // The text layer: each report line as text, invisible, as long as the label's cells.
    EXPECT_EQ(count_of(svg, "<text "), 6u);
    EXPECT_NE(svg.find("textLength=\"1620\" lengthAdjust=\"spacingAndGlyphs\">1 Einheit entspricht 0.500  cm</text>"),
              std::string::npos);
    EXPECT_NE(svg.find("<g font-family=\"monospace\" fill-opacity=\"0\""), std::string::npos);
}

// The whole document, as looked at: the web page's build of the same writer must give it too.
TEST(SvgWriter, GoldenDocument)
{
    std::string svg;
    write_plot_svg(golden_drawing("intersect-plot-o0.plt"), svg);
    EXPECT_EQ(svg, read_file(std::string(std::getenv("INTERSECT_SOURCE_DIR")) + "/tests/golden/intersect-plot-o0.svg"));
}

TEST(SvgWriter, UnrotatedPlotIsPortrait)
{
    PlotDrawing drawing = golden_drawing("intersect-plot-o1.plt");
    std::string svg;
    write_plot_svg(drawing, svg);
    EXPECT_NE(svg.find("width=\"210mm\" height=\"297mm\" viewBox=\"0 0 8400 11880\""), std::string::npos);
    EXPECT_NE(svg.find("transform=\"translate(245,11370) scale(1,-1)\""), std::string::npos);
}

TEST(SvgWriter, VerticalLabelTextRunsDownItsCells)
{
    // DV: from the first cell's top (a character height above the pen), turned a quarter
    // clockwise, two character heights a character; across for the label after DV0.
    PlotDrawing drawing;
    std::string error;
    ASSERT_TRUE(
        read_plot_stream("\x1b"
                         "E\x1b%0BIN;SP1;SI0.1,0.2;PA1000,3000;DV1;LBabc\x03"
                         "DV0;LBde\x03\x1b"
                         "E",
                         drawing, error))
        << error;
    std::string svg;
    write_plot_svg(drawing, svg);
    std::smatch down, across;
    ASSERT_TRUE(std::regex_search(svg, down,
                                  std::regex("<text x=\"([0-9.-]+)\" y=\"([0-9.-]+)\" [^>]* textLength=\"480\" "
                                             "lengthAdjust=\"spacingAndGlyphs\" transform=\"rotate\\(90 "
                                             "([0-9.-]+) ([0-9.-]+)\\)\">abc</text>")))
        << svg;
    EXPECT_EQ(down[1], down[3]);
    EXPECT_EQ(down[2], down[4]);
    ASSERT_TRUE(std::regex_search(svg, across,
                                  std::regex("<text x=\"([0-9.-]+)\" y=\"([0-9.-]+)\" [^>]* textLength=\"120\" "
                                             "lengthAdjust=\"spacingAndGlyphs\">de</text>")))
        << svg;
    // The pen after the vertical label stands below it: de's x is abc's, abc's top above its base.
    EXPECT_EQ(across[1], down[1]);
    EXPECT_LT(std::stod(down[2]), std::stod(across[2]));
}

TEST(SvgWriter, LabelTextIsEscaped)
{
    PlotDrawing drawing;
    std::string error;
    ASSERT_TRUE(
        read_plot_stream("\x1b"
                         "E\x1b%0BIN;SP1;LBa<b & \"c\">\x84\x03;\x1b"
                         "E",
                         drawing, error))
        << error;
    std::string svg;
    write_plot_svg(drawing, svg);
    EXPECT_NE(svg.find(">a&lt;b &amp; &quot;c&quot;&gt;?</text>"), std::string::npos) << svg;
}

}  // namespace
