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
#include "view/plot_stream.h"

namespace {

struct Tools {
    const char* graph = INTERSECT_GRAPH;
    const char* plot = INTERSECT_PLOT;
    const char* gnuplot = INTERSECT_GNUPLOT;
    const char* pstoedit = INTERSECT_PSTOEDIT;
    const char* gs = INTERSECT_GS;
};

bool found(const char* path) { return path[0] != '\0' && std::string(path).find("NOTFOUND") == std::string::npos; }

// A case: the programs it needs, and the shell lines that write stream.plt (the HP-GL), then
// theirs.png (the program's own picture at 100 dpi), in the current directory. $GRAPH,
// $PLOT, $GNUPLOT, $PSTOEDIT and $GS name the programs; $WIDTH and $HEIGHT are the
// stream's canvas in pixels where the picture needs it.
struct CorpusCase {
    const char* name;
    std::vector<const char*> needs;  // of "graph", "plot", "gnuplot", "pstoedit", "gs"
    std::string stream, picture;
};

// graph's page is 8 inches square in either picture: 8128 plotter units, 800 pixels.
const char* const data_points = "printf '0 0\\n1 1\\n2 4\\n3 9\\n4 5\\n5 7\\n' > data.txt; ";
// gnuplot's picture without text (its fonts differ), the plot placed in screen fractions,
// so that both terminals put the border where the other does; the PNG's size is the
// stream's sheet at 100 dpi, which the test measures from the border (below).
const char* const gnuplot_plot =
    "unset key; unset xtics; unset ytics; set lmargin at screen 0.1; set rmargin at screen 0.9; "
    "set bmargin at screen 0.1; set tmargin at screen 0.9; set samples 300; "
    "plot [-10:10] sin(x) with lines lw 1, x*x/50-1 with lines lw 1, cos(x)/2 with lines lw 1";
// A PostScript drawing of lines, a circle, a filled triangle and a curve, in the lower
// part of the page (a plotter's sheet is landscape).
const char* const postscript =
    "%%!PS-Adobe-3.0\\n0.2 setlinewidth\\n"
    "newpath 100 100 moveto 200 100 lineto 200 200 lineto 100 200 lineto closepath stroke\\n"
    "newpath 300 150 50 0 360 arc closepath stroke\\n"
    "newpath 100 300 moveto 250 300 lineto 175 420 lineto closepath fill\\n"
    "newpath 300 300 moveto 450 450 350 500 500 300 curveto stroke\\n"
    "newpath 50 50 moveto 550 50 lineto 550 500 lineto stroke\\nshowpage\\n";

std::vector<CorpusCase> corpus()
{
    const std::string gs_png =
        "\"$GS\" -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=png16m -r100 -sOutputFile=theirs.png in.ps";
    const std::string gnuplot_png =
        "\"$GNUPLOT\" -e \"set terminal pngcairo size $WIDTH,$HEIGHT; set output 'theirs.png'; " +
        std::string(gnuplot_plot) + "\"";
    const std::string ps = std::string("printf '") + postscript + "' > in.ps && ";
    return {
        {"graph-lines",
         {"graph"},
         std::string(data_points) + "\"$GRAPH\" -T hpgl data.txt > stream.plt",
         std::string(data_points) + "\"$GRAPH\" -T png --bitmap-size 800x800 data.txt > theirs.png"},
        {"graph-symbols-dashed",
         {"graph"},
         std::string(data_points) + "\"$GRAPH\" -T hpgl -S 4 -m 2 -g 3 data.txt > stream.plt",
         std::string(data_points) + "\"$GRAPH\" -T png --bitmap-size 800x800 -S 4 -m 2 -g 3 data.txt > theirs.png"},
        {"plot-metafile",
         {"graph", "plot"},
         std::string(data_points) + "\"$GRAPH\" -T meta -S 16 -C --fill-fraction 0.5 -m 1 data.txt > plot.meta && " +
             "\"$PLOT\" -T hpgl plot.meta > stream.plt",
         "\"$PLOT\" -T png --bitmap-size 800x800 plot.meta > theirs.png"},
        {"gnuplot-hpgl",
         {"gnuplot"},
         std::string("\"$GNUPLOT\" -e \"set terminal hpgl; set output 'stream.plt'; ") + gnuplot_plot + "\"",
         gnuplot_png},
        {"gnuplot-pcl5",
         {"gnuplot"},
         std::string("\"$GNUPLOT\" -e \"set terminal pcl5; set output 'stream.plt'; ") + gnuplot_plot + "\"",
         gnuplot_png},
        {"pstoedit-hpgl", {"pstoedit", "gs"}, ps + "\"$PSTOEDIT\" -q -f hpgl in.ps stream.plt", gs_png},
        {"pstoedit-hpgl2", {"pstoedit", "gs"}, ps + "\"$PSTOEDIT\" -q -f hpgl:-hpgl2 in.ps stream.plt", gs_png},
    };
}

const char* tool_path(const Tools& tools, const std::string& name)
{
    if (name == "graph") return tools.graph;
    if (name == "plot") return tools.plot;
    if (name == "gnuplot") return tools.gnuplot;
    if (name == "pstoedit") return tools.pstoedit;
    return tools.gs;
}

ProcessResult run_script(const ScratchDir& dir, const std::string& script, const std::string& size)
{
    const Tools tools;
    const std::string exports = "export GRAPH='" + std::string(tools.graph) + "' PLOT='" + tools.plot + "' GNUPLOT='" +
                                tools.gnuplot + "' PSTOEDIT='" + tools.pstoedit + "' GS='" + tools.gs + "' " + size +
                                "; cd '" + dir.path + "' && ";
    return run_process("/bin/bash", {"-c", exports + script});
}

// gnuplot's canvas in pixels at 100 dpi, from the border in the stream: the plot stands
// from 0.1 to 0.9 of it each way, so the border's extent is 0.8 of the canvas.
std::string canvas_of(const std::string& stream)
{
    PlotDrawing drawing;
    std::string error;
    if (!read_plot_stream(stream, drawing, error)) return "WIDTH=0 HEIGHT=0";
    double low_x = 1e300, high_x = -1e300, low_y = 1e300, high_y = -1e300;
    for (const PlotStroke& stroke : drawing.strokes)
        for (const PlotterPoint& p : stroke.points) {
            low_x = std::min(low_x, p.x), high_x = std::max(high_x, p.x);
            low_y = std::min(low_y, p.y), high_y = std::max(high_y, p.y);
        }
    const double pixels_per_unit = 100 / 25.4 / plotter_units_per_mm;
    return "WIDTH=" + std::to_string(std::lround((high_x - low_x) / 0.8 * pixels_per_unit)) +
           " HEIGHT=" + std::to_string(std::lround((high_y - low_y) / 0.8 * pixels_per_unit));
}

TEST(PlotCorpus, OtherProgramsStreamsDrawnWhereTheirOwnPicturesPutTheInk)
{
    const Tools tools;
    for (const CorpusCase& c : corpus()) {
        SCOPED_TRACE(c.name);
        std::string missing;
        for (const char* need : c.needs)
            if (!found(tool_path(tools, need))) missing += std::string(missing.empty() ? "" : ", ") + need;
        if (!missing.empty()) {
            std::printf("[  SKIPPED ] %s: %s not installed\n", c.name, missing.c_str());
            continue;
        }
        ScratchDir dir;
        // The picture may take the stream's canvas: the stream is made first.
        ProcessResult made = run_script(dir, c.stream, "");
        ASSERT_EQ(made.status, 0) << made.err;
        made = run_script(dir, c.picture, canvas_of(read_file(dir / "stream.plt")));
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
