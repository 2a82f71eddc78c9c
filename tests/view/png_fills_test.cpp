// The PNG's solid fills against the plainest way of painting them: each fill in turn over
// every pixel whose centre it covers by its rule (polygon_spans, row by row), within the
// clip. The writer paints a run of solid fills last first, each pixel once, skips a fill of
// a later one's shape and those under a fill that covers the sheet, and finds each row's
// crossings from an edge table; the pixels must be the same, bit for bit, across bands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "view/plot_ink.h"
#include "view/plot_page.h"
#include "view/plot_stream.h"
#include "view/png_writer.h"

namespace {

// The image at dpi (0x00RRGGBB) with the fills painted one after another, as the writer
// places them: its pixel grid, the plot area's clip widened by the ink's margin.
std::vector<uint32_t> painted_in_turn(const PlotDrawing& drawing, const PlotPage& page, double dpi, int width,
                                      int height)
{
    std::vector<uint32_t> image(size_t(width) * size_t(height), 0xFFFFFF);
    const double pixels_per_mm = dpi / 25.4, scale = pixels_per_mm / plotter_units_per_mm;
    const double left = page.area_left_mm * pixels_per_mm;
    const double bottom = (page.height_mm - page.area_bottom_mm) * pixels_per_mm;
    const double margin = ink_margin_of(drawing, page);
    const double clip_left = left - margin * scale, clip_right = clip_left + (page.area_width + 2 * margin) * scale;
    const double clip_bottom = bottom + margin * scale,
                 clip_top = clip_bottom - (page.area_height + 2 * margin) * scale;
    InkBox box;
    ink_box_of(drawing, page, box);
    FillInk ink;
    std::vector<double> spans;
    for (const PlotFill& fill : drawing.fills) {
        fill_ink_of(fill, box, page, ink);
        EXPECT_TRUE(ink.solid);
        const uint32_t colour = uint32_t(ink.colour.r) << 16 | uint32_t(ink.colour.g) << 8 | ink.colour.b;
        const int first_row = std::max(0, int(std::floor(clip_top)));
        const int last_row = std::min(height - 1, int(std::ceil(clip_bottom)) - 1);
        for (int row = first_row; row <= last_row && !ink.rings.empty(); ++row) {
            polygon_spans(ink.rings, ink.nonzero, (bottom - (row + 0.5)) / scale, spans);
            for (size_t i = 0; i + 1 < spans.size(); i += 2) {
                const double from = std::max(left + spans[i] * scale, clip_left);
                const double to = std::min(left + spans[i + 1] * scale, clip_right);
                const int first = std::max(0, int(std::ceil(from - 0.5)));
                const int last = std::min(width - 1, int(std::floor(to - 0.5)));
                for (int x = first; x <= last; ++x) image[size_t(row) * size_t(width) + size_t(x)] = colour;
            }
        }
    }
    return image;
}

TEST(PlotPngFills, SolidFillsArePaintedAsEachInTurn)
{
    // A polygon that crosses itself, its edges meeting on rows and columns.
    const std::string star = "PA2000,1000;PM0;PD8000,6000,2000,6000,8000,1000,5000,7500,2000,1000;PM2;PU;";
    const struct {
        const char* name;
        std::string stream;
    } cases[] = {
        {"overlapping shapes of four pens",
         "IN;SP1;PA1000,1000;RA6000,5000;SP2;PA3000,2000;RA9000,7000;SP3;PA5000,4000;WG2500,0,300;"
         "SP4;PA4000,3000;RR-3000,2500;SP5;PA7000,1500;WG1800,45,270,0.5;"},
        {"the same shape again in other pens, the last one's colour on top",
         "IN;SP1;PA0,0;RA5000,5000;SP2;PA0,0;RA5000,5000;SP3;PA2000,2000;RA7000,6000;SP4;PA0,0;RA5000,5000;"},
        {"a star by both rules, over and under a rectangle",
         "IN;SP2;PA3000,2000;RA6000,5000;SP3;" + star + "FP;SP4;FP1;SP5;PA4000,500;RA4500,7000;SP6;FP0;"},
        {"a fill that covers the sheet, fills before and after it",
         "IN;SP1;PA1000,1000;RA6000,5000;SP2;PA-1e9,-1e9;RA1e9,1e9;SP3;PA500,500;WG3000,10,200;SP4;" + star + "FP;"},
        {"wedges and rectangles beyond the sheet",
         "IN;SP1;PA5000,4000;WG3000,0,359;SP2;PA0,0;RA1e9,1e9;SP3;PA5000,4000;WG9000,90,359;SP4;RR-1e9,-2000;"
         "SP5;PA6000,3000;WG3000,180,359;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlotDrawing drawing;
        std::string error;
        ASSERT_TRUE(read_plot_stream(c.stream, drawing, error)) << error;
        ASSERT_TRUE(drawing.strokes.empty() && drawing.labels.empty());
        ASSERT_GE(drawing.fills.size(), 4u);
        PlotPage page;
        plot_page_of(drawing, page);
        // 300 dpi draws the sheet in two bands.
        for (const double dpi : {30.0, 100.0, 300.0}) {
            SCOPED_TRACE(dpi);
            int width, height;
            plot_image_size(page, dpi, width, height);
            std::vector<uint32_t> drawn(size_t(width) * size_t(height));
            ASSERT_TRUE(draw_plot_part(drawing, page, dpi, 0, 0, width, height, drawn.data()));
            const std::vector<uint32_t> expected = painted_in_turn(drawing, page, dpi, width, height);
            size_t differing = 0, first = 0;
            for (size_t i = 0; i < drawn.size(); ++i)
                if (drawn[i] != expected[i] && differing++ == 0) first = i;
            EXPECT_EQ(differing, 0u) << "first at column " << first % size_t(width) << ", row "
                                     << first / size_t(width);
        }
    }
}

// Rows whose centres fall on the fills' corners: an edge crosses the levels from its lower
// end up to, not at, its upper one, in the edge table as in polygon_spans.
TEST(PlotPngFills, CornersOnARowsCentreCrossItAsPolygonSpansSays)
{
    PlotDrawing drawing;
    std::string error;
    ASSERT_TRUE(read_plot_stream("IN;SP1;PA0,0;", drawing, error)) << error;
    PlotPage page;
    plot_page_of(drawing, page);
    for (const double dpi : {30.0, 100.0}) {
        SCOPED_TRACE(dpi);
        const double pixels_per_mm = dpi / 25.4, scale = pixels_per_mm / plotter_units_per_mm;
        const double left = page.area_left_mm * pixels_per_mm;
        const double bottom = (page.height_mm - page.area_bottom_mm) * pixels_per_mm;
        int width, height;
        plot_image_size(page, dpi, width, height);
        // A row's centre and a column's, in plotter units.
        auto level = [&](int row) { return (bottom - (row + 0.5)) / scale; };
        auto across = [&](int column) { return (column + 0.5 - left) / scale; };
        const int row = height / 2, column = width / 2;
        drawing.fills.clear();
        for (int k = 0; k < 6; ++k) {
            PlotFill fill{k + 1, no_rgb, 0.35, FillKind::solid, 0, 0, 1, k % 2 == 1, {}};
            // A triangle and a bow tie whose corners stand on rows k apart.
            fill.rings.push_back({{across(column - 20 + k), level(row - 10)},
                                  {across(column + 15), level(row + k)},
                                  {across(column - 5), level(row + 12 - k)}});
            fill.rings.push_back({{across(column + k), level(row - 8 + k)},
                                  {across(column + 20), level(row + 6)},
                                  {across(column + 20), level(row - 8 + k)},
                                  {across(column + k), level(row + 6)}});
            drawing.fills.push_back(fill);
        }
        std::vector<uint32_t> drawn(size_t(width) * size_t(height));
        ASSERT_TRUE(draw_plot_part(drawing, page, dpi, 0, 0, width, height, drawn.data()));
        EXPECT_TRUE(drawn == painted_in_turn(drawing, page, dpi, width, height));
    }
}

}  // namespace
