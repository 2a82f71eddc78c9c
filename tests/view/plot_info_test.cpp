// The --info report against figures worked out by hand: the time from the travel, the
// speed and the pen changes; the label's own pen-up moves in the travel; a VS of no speed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "view/plot_info.h"
#include "view/plot_stream.h"
#include "view/stroke_font.h"

namespace {

std::string info_of(const std::string& stream)
{
    PlotDrawing drawing;
    std::string error, report;
    EXPECT_TRUE(read_plot_stream(stream, drawing, error)) << error;
    write_plot_info(drawing, a4_paper, report);
    return report;
}

// The line of the report that begins with head, without the head.
std::string line_after(const std::string& report, const std::string& head)
{
    for (const std::string& line : lines_of(report))
        if (line.rfind(head, 0) == 0) return line.substr(head.size());
    return "(no line " + head + ")";
}

double millimetres_after(const std::string& report, const std::string& head)
{
    double mm = -1;
    std::sscanf(line_after(report, head).c_str(), "%lf mm", &mm);
    return mm;
}

TEST(PlotInfo, TimeFromTravelSpeedAndPenChanges)
{
    struct Case {
        const char* stream;
        const char* time;
    };
    const Case cases[] = {
        // 100 mm down and 100 mm up at 2 cm/s (10 s), one pen taken (2 s).
        {"IN;VS2;SP1;PA0,0;PD4000,0;PU0,0;SP0;", "0 min 12 s, at 2 cm/s (the stream's VS)"},
        // The same at the assumed 40 cm/s: 0.5 s, and 2 s for the pen, rounded up.
        {"IN;SP1;PA0,0;PD4000,0;PU0,0;SP0;", "0 min 3 s, at 40 cm/s (assumed: the stream sets no VS)"},
        // Five pens taken in turn, nothing drawn: 10 s.
        {"IN;SP1;SP2;SP3;SP4;SP5;SP0;", "0 min 10 s, at 40 cm/s (assumed: the stream sets no VS)"},
        // 1 m down at 0.1 cm/s: 1000 s and the pen.
        {"IN;VS0.1;SP1;PD40000,0;SP0;", "16 min 42 s, at 0.1 cm/s (the stream's VS)"},
        // A VS of no speed is ignored, as a plotter ignores it.
        {"IN;VS-5;SP1;PA0,0;PD4000,0;PU0,0;SP0;",
         "0 min 3 s, at 40 cm/s (assumed: the stream's VS -5 is no speed, and a plotter ignores it)"},
        {"IN;VS0;SP1;PA0,0;PD4000,0;PU0,0;SP0;",
         "0 min 3 s, at 40 cm/s (assumed: the stream's VS 0 is no speed, and a plotter ignores it)"},
        {"IN;VS-5;VS;SP1;PA0,0;PD4000,0;PU0,0;SP0;", "0 min 3 s, at 40 cm/s (assumed: the stream sets no VS)"},
        // A speed so low that no count of minutes is sensible: a bound, never a negative figure.
        {"IN;VS0.0000000000000001;SP1;PD1000000,0;SP0;", "more than 10^15 s, at 1e-16 cm/s (the stream's VS)"},
    };
    for (const Case& c : cases) {
        const std::string report = info_of(c.stream);
        EXPECT_EQ(line_after(report, "Estimated plotting time: "),
                  std::string(c.time) + " for pen-down and pen-up moves alike, and 2 s per pen change")
            << c.stream;
    }
    EXPECT_EQ(line_after(info_of("IN;SP1;SP2;SP3;SP4;SP5;SP0;"), "Pen changes: "), "5");
    EXPECT_EQ(line_after(info_of("IN;SP1;SP0;SP1;SP1;SP0;"), "Pen changes: "), "2") << "put away and taken again";
}

// A label's pen-up moves are travel like any other: the report's travel for a label is
// that of a stream that draws the same glyph strokes with PU and PD, which the reader
// itself measures, and then moves on to where the label ends.
TEST(PlotInfo, LabelPenUpMovesAreTravel)
{
    const std::string label_stream = "IN;SP1;PA400,400;SI0.2,0.3;LBA.-I,\x03;SP0;";
    PlotDrawing drawing;
    std::string error;
    ASSERT_TRUE(read_plot_stream(label_stream, drawing, error)) << error;
    ASSERT_EQ(drawing.labels.size(), 1u);
    std::vector<std::vector<PlotterPoint>> glyphs;
    layout_label(drawing, drawing.labels[0], glyphs);
    ASSERT_GE(glyphs.size(), 5u);
    std::string strokes_stream = "IN;SP1;PA400,400;";
    char move[80];
    for (const std::vector<PlotterPoint>& glyph : glyphs) {
        std::snprintf(move, sizeof move, "PU%.6f,%.6f;", glyph[0].x, glyph[0].y);
        strokes_stream += move;
        for (const PlotterPoint& p : glyph) {
            std::snprintf(move, sizeof move, "PD%.6f,%.6f;", p.x, p.y);
            strokes_stream += move;
        }
    }
    // Five cells of 1.5 widths of 80 units from x = 400.
    strokes_stream += "PU1000,400;SP0;";
    const double label_travel = millimetres_after(info_of(label_stream), "Pen-up travel: ");
    const double strokes_travel = millimetres_after(info_of(strokes_stream), "Pen-up travel: ");
    EXPECT_GT(strokes_travel, 10.0);
    EXPECT_NEAR(label_travel, strokes_travel, 0.11);
    EXPECT_NEAR(millimetres_after(info_of(label_stream), "Pen-down length in all: "),
                millimetres_after(info_of(strokes_stream), "Pen-down length in all: "), 0.11);
}

}  // namespace
