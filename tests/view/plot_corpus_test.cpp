// The streams other programs write, made here with the Debian programs (nothing of them is
// kept in the tree): plotutils' graph and plot, gnuplot's hpgl and pcl5 terminals, and
// pstoedit. Each is read without a skipped command and drawn where the program's own
// picture of the same drawing (its PNG, or ghostscript's of pstoedit's PostScript) puts
// its ink: both at 100 dpi, laid on each other by their ink's bounding boxes, no ink of
// either more than 2 pixels from ink of the other. A program that is missing skips its
// cases with the reason.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run_process.h"
#include "tests/view/ink_compare.h"
#include "tests/view/plot_corpus.h"
#include "view/plot_stream.h"

namespace {

using namespace plot_corpus;

// gnuplot's canvas in pixels at 100 dpi, from the border in the stream: the plot stands
// from 0.1 to 0.9 of it each way, so the border's extent is 0.8 of the canvas.
std::string canvas_of(const std::string& stream)
{
    PlotDrawing drawing;
    std::string error;
    if (!read_plot_stream(stream, drawing, error)) return "WIDTH=0 HEIGHT=0";
    double low_x = 1e300, high_x = -1e300, low_y = 1e300, high_y = -1e300;
    for (const PlotStroke& stroke : drawing.strokes)
        for (const PlotterPoint& p : stroke_points(drawing, stroke)) {
            low_x = std::min(low_x, p.x), high_x = std::max(high_x, p.x);
            low_y = std::min(low_y, p.y), high_y = std::max(high_y, p.y);
        }
    const double pixels_per_unit = 100 / 25.4 / plotter_units_per_mm;
    return "WIDTH=" + std::to_string(std::lround((high_x - low_x) / 0.8 * pixels_per_unit)) +
           " HEIGHT=" + std::to_string(std::lround((high_y - low_y) / 0.8 * pixels_per_unit));
}

TEST(PlotCorpus, OtherProgramsStreamsDrawnWhereTheirOwnPicturesPutTheInk)
{
    for (const CorpusCase& c : corpus()) {
        SCOPED_TRACE(c.name);
        const std::string missing = missing_tools(c);
        if (!missing.empty()) {
            std::printf("[  SKIPPED ] %s: %s not installed\n", c.name, missing.c_str());
            continue;
        }
        ScratchDir dir;
        // The picture may take the stream's canvas: the stream is made first.
        ProcessResult made = run_script(dir.path, c.stream, "");
        ASSERT_EQ(made.status, 0) << made.err;
        made = run_script(dir.path, c.picture, canvas_of(read_file(dir / "stream.plt")));
        ASSERT_EQ(made.status, 0) << made.err;

        ProcessResult ours =
            run_process(INTERSECT_PLOT_VIEW_PATH, {dir / "stream.plt", dir / "ours.png", "--dpi", "100"});
        ASSERT_EQ(ours.status, 0) << ours.err;
        EXPECT_EQ(ours.err.find("skipped"), std::string::npos) << ours.err;
        RgbImage their_image, our_image;
        ASSERT_TRUE(read_png_rgb(dir / "theirs.png", their_image));
        ASSERT_TRUE(read_png_rgb(dir / "ours.png", our_image));
        const Ink their_ink = ink_of(their_image), our_ink = ink_of(our_image);
        SCOPED_TRACE("their ink " + box_of(their_ink) + ", ours " + box_of(our_ink));
        EXPECT_NEAR(our_ink.right - our_ink.left, their_ink.right - their_ink.left, 3);
        EXPECT_NEAR(our_ink.bottom - our_ink.top, their_ink.bottom - their_ink.top, 3);
        EXPECT_EQ(strays(their_ink, our_ink, 2), 0) << "their ink without ours";
        EXPECT_EQ(strays(our_ink, their_ink, 2), 0) << "our ink without theirs";
    }
}

}  // namespace
