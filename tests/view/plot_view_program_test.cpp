// intersect-plot-view as a person runs it: the golden plots drawn as PDF, SVG and PNG and
// read back with independent tools (poppler's pdfinfo, pdftotext and pdftoppm, rsvg-convert,
// Inkscape, hp2xx); --info; the errors on bad input, nothing written where it fails.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/png_read.h"
#include "tests/support/run_process.h"
#include "tests/view/ink_compare.h"

namespace {

const std::string viewer = INTERSECT_PLOT_VIEW_PATH;
// The sheet is the system's paper: these tests draw on A4, whatever the machine says.
const bool on_a4 = setenv("PAPERSIZE", "a4", 1) == 0;

std::string golden(const std::string& name) { return std::string(INTERSECT_SOURCE_DIR_PATH) + "/tests/golden/" + name; }

void write_bytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

ProcessResult run_tool(const std::string& tool, const std::vector<std::string>& args)
{
    return run_process(tool, args);
}

std::string squeezed(const std::string& line)
{
    std::string out;
    for (char c : line) {
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

const char* const report_lines[] = {
    "Schnitt zweier Geraden:",
    "Gerade1; Punkt(-5.00/-2.80) Richtungsvektor( 0.00/ 0.71)",
    "Gerade2: Punkt( 6.18/ 8.81) Richtungsvektor( 0.99/-0.11)",
    "Weltgrenzen: X von -20.0 bis 34.1 Y von -20.0 bis 19.4",
    "1 Einheit entspricht 0.500 cm",
    "Schnittpunkt: (-5.00/10.06)",
};

struct Orientation {
    const char* plot;
    const char* page_size;  // as pdfinfo tells it
    bool landscape;
};
const Orientation orientations[] = {
    {"intersect-plot-o0.plt", "841.89 x 595.276 pts (A4)", true},
    {"intersect-plot-o1.plt", "595.276 x 841.89 pts (A4)", false},
};

TEST(PlotViewProgram, PdfPageSizeAndText)
{
    for (const Orientation& o : orientations) {
        ScratchDir dir;
        ProcessResult view = run_process(viewer, {golden(o.plot), dir / "plot.pdf"});
        ASSERT_EQ(view.status, 0) << o.plot << ": " << view.err;
        EXPECT_EQ(view.out, "");
        EXPECT_EQ(view.err, "");
        ProcessResult info = run_tool(INTERSECT_PDFINFO, {dir / "plot.pdf"});
        ASSERT_EQ(info.status, 0);
        EXPECT_NE(info.out.find("Page size:       " + std::string(o.page_size)), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("Pages:           1\n"), std::string::npos);
        // The six report lines, found as text, in order.
        ProcessResult text = run_tool(INTERSECT_PDFTOTEXT, {"-layout", dir / "plot.pdf", "-"});
        ASSERT_EQ(text.status, 0);
        std::vector<std::string> lines;
        for (const std::string& line : lines_of(text.out))
            if (!squeezed(line).empty() && squeezed(line) != "\f") lines.push_back(squeezed(line));
        ASSERT_EQ(lines.size(), 6u) << text.out;
        for (size_t i = 0; i < 6; ++i) EXPECT_EQ(lines[i], report_lines[i]);
        // Nothing but the PDF is left in the directory: the temporary file is gone.
        EXPECT_EQ(dir.files(), std::vector<std::string>{"plot.pdf"});
    }
}

bool grey_ink(uint32_t rgb)
{
    const int r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
    return r == g && g == b && r < 230;
}

bool green_ink(uint32_t rgb) { return rgb == 0x00AA00; }

struct InkRun {
    double centre;
    int width;
};

// The runs of ink of one kind along one row.
std::vector<InkRun> runs_of(const RgbImage& image, int row, bool (*ink_of_kind)(uint32_t))
{
    std::vector<InkRun> runs;
    int start = -1;
    for (int x = 0; x <= image.width; ++x) {
        const bool ink = x < image.width && ink_of_kind(image.rgb[size_t(row) * image.width + x]);
        if (ink && start < 0) start = x;
        if (!ink && start >= 0) {
            runs.push_back({(start + x - 1) / 2.0, x - start});
            start = -1;
        }
    }
    return runs;
}

// The x axis's major tick marks on the PDF, rasterised at 1016 dpi: one pixel is one
// plotter unit, 0.025 mm. A row between the ends of the minor and the major tick marks
// crosses the major ones alone, and the frame's sides and the y axis, which stands on one
// of them.
TEST(PlotViewProgram, MajorTicksStandAtTrueSize)
{
    struct Case {
        Orientation orientation;
        int area_left, area_bottom;   // the plot area's lower-left corner on the page, in pixels from the top left
        int axis_y;                   // the x axis, plotter units
        std::vector<int> grey_lines;  // the frame's sides and the major ticks between them
    };
    std::vector<Case> cases = {
        {orientations[0], 510, 8400 - 245, 4015, {0, 2007, 4015, 6022, 8030, 10037, 10859}},
        {orientations[1], 245, 11880 - 510, 5473, {0, 1462, 2924, 4386, 5848, 7310, 7909}},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        ASSERT_EQ(run_process(viewer, {golden(c.orientation.plot), dir / "plot.pdf"}).status, 0);
        const int row = c.area_bottom - (c.axis_y + 40);  // 40 units off the axis
        const int width = c.orientation.landscape ? 11880 : 8400;
        ProcessResult raster =
            run_tool(INTERSECT_PDFTOPPM,
                     {"-r", "1016", "-png", "-aa", "no", "-aaVector", "no", "-x", "0", "-y", std::to_string(row), "-W",
                      std::to_string(width), "-H", "1", "-singlefile", dir / "plot.pdf", dir / "strip"});
        ASSERT_EQ(raster.status, 0) << raster.err;
        RgbImage strip;
        ASSERT_TRUE(read_png_rgb(dir / "strip.png", strip));
        ASSERT_EQ(strip.width, width);
        const std::vector<InkRun> runs = runs_of(strip, 0, grey_ink);
        ASSERT_EQ(runs.size(), c.grey_lines.size()) << c.orientation.plot;
        for (size_t i = 0; i < runs.size(); ++i) {
            // Where the stream puts it, to 0.1 mm (4 units), and as wide as "PW0.1" sets.
            EXPECT_NEAR(runs[i].centre - c.area_left, c.grey_lines[i], 4) << c.orientation.plot << " line " << i;
            EXPECT_NEAR(runs[i].width, 4, 1) << c.orientation.plot << " line " << i;
            if (i < 2 || i + 1 == runs.size()) continue;
            EXPECT_NEAR((runs[i].centre - runs[i - 1].centre) / 40, (c.grey_lines[i] - c.grey_lines[i - 1]) / 40.0,
                        0.1);
        }
        // The first line, pen 2 in green, in the default width of 0.35 mm after "PW".
        const std::vector<InkRun> green = runs_of(strip, 0, green_ink);
        ASSERT_EQ(green.size(), 1u);
        EXPECT_NEAR(green[0].width, 14, 1);
        if (c.orientation.landscape) {
            // The built-in plot as its report states it: "1 Einheit entspricht 0.500 cm", and
            // major ticks 10 units apart, so 50 mm. The plot program stretches the world window
            // (270.5 mm) onto the plot area's 10859 units (271.475 mm), so the ticks stand
            // 50.18 mm apart: the tolerance is that stretch, not the viewer's.
            for (size_t i = 2; i + 1 < runs.size(); ++i)
                EXPECT_NEAR((runs[i].centre - runs[i - 1].centre) / 40, 10 * 5.0, 0.25)
                    << "ticks " << i - 1 << " and " << i;
        }
    }
}

// Every stroke of the golden streams where hp2xx, an independent reader, puts it: the two
// rasterised without the labels (the fonts differ), laid on each other by the frame's
// corner, and no ink of either more than 2 pixels (0.5 mm) from ink of the other.
TEST(PlotViewProgram, StrokesWhereAnotherReaderPutsThem)
{
    for (const Orientation& o : orientations) {
        ScratchDir dir;
        const std::string stream = read_file(golden(o.plot));
        const std::string unlabelled = std::regex_replace(stream, std::regex("LB[^\x03]*\x03;"), "");
        ASSERT_LT(unlabelled.size(), stream.size());
        write_bytes(dir / "plot.plt", unlabelled);
        // hp2xx reads HP-GL without the PCL around it and draws the plot's coordinates upright
        // without RO; in true size (-t), every pen black.
        const std::string hpgl =
            std::regex_replace(std::regex_replace(unlabelled, std::regex("\x1b(E|%0B)"), ""), std::regex("RO90"), "");
        write_bytes(dir / "plot.hpgl", hpgl);
        ProcessResult theirs = run_tool(INTERSECT_HP2XX, {"-q", "-m", "png", "-t", "-d", "100", "-c", "11111111", "-f",
                                                          dir / "hp2xx.png", dir / "plot.hpgl"});
        ASSERT_EQ(theirs.status, 0) << theirs.err;
        ASSERT_EQ(run_process(viewer, {dir / "plot.plt", dir / "plot.pdf"}).status, 0);
        ASSERT_EQ(
            run_tool(INTERSECT_PDFTOPPM, {"-r", "100", "-png", "-singlefile", dir / "plot.pdf", dir / "ours"}).status,
            0);
        RgbImage hp2xx_image, our_image;
        ASSERT_TRUE(read_png_rgb(dir / "hp2xx.png", hp2xx_image));
        ASSERT_TRUE(read_png_rgb(dir / "ours.png", our_image));
        const Ink hp2xx_ink = ink_of(hp2xx_image), our_ink = ink_of(our_image);
        SCOPED_TRACE(std::string(o.plot) + ": hp2xx's ink " + box_of(hp2xx_ink) + ", ours " + box_of(our_ink));
        // The frame is as large in both, to the pixel that hp2xx adds on each side.
        EXPECT_NEAR(our_ink.right - our_ink.left, hp2xx_ink.right - hp2xx_ink.left, 2);
        EXPECT_NEAR(our_ink.bottom - our_ink.top, hp2xx_ink.bottom - hp2xx_ink.top, 2);
        // The frame's corner where the sheet has the plot area: 12.75 or 6.125 mm in from the
        // left; the line is 0.1 mm wide and smoothed, so the ink may begin in the pixel before.
        const double left_mm = o.landscape ? 12.75 : 6.125;
        EXPECT_NEAR(our_ink.left, left_mm * 100 / 25.4, 1.5) << o.plot;
        EXPECT_EQ(strays(hp2xx_ink, our_ink, 2), 0) << o.plot << ": hp2xx's ink without ours";
        EXPECT_EQ(strays(our_ink, hp2xx_ink, 2), 0) << o.plot << ": our ink without hp2xx's";
    }
}

TEST(PlotViewProgram, SvgAndPngOpenElsewhere)
{
    for (const Orientation& o : orientations) {
        ScratchDir dir;
        ASSERT_EQ(run_process(viewer, {golden(o.plot), dir / "plot.svg"}).status, 0);
        ASSERT_EQ(run_process(viewer, {"--dpi", "100", golden(o.plot), dir / "plot.png"}).status, 0);
        // The SVG's text layer holds the report lines.
        const std::string svg = read_file(dir / "plot.svg");
        EXPECT_NE(svg.find(">1 Einheit entspricht 0.500  cm</text>"), std::string::npos);
        // rsvg-convert and Inkscape open it; both draw the sheet at true size.
        ProcessResult rsvg = run_tool(INTERSECT_RSVG_CONVERT, {"-d", "100", "-p", "100", "-b", "white", "-o",
                                                               dir / "rsvg.png", dir / "plot.svg"});
        ASSERT_EQ(rsvg.status, 0) << rsvg.err;
        RgbImage rsvg_image, png_image;
        ASSERT_TRUE(read_png_rgb(dir / "rsvg.png", rsvg_image));
        ASSERT_TRUE(read_png_rgb(dir / "plot.png", png_image));
        const int long_side = 1169, short_side = 827;  // 297 and 210 mm at 100 dpi
        EXPECT_NEAR(png_image.width, o.landscape ? long_side : short_side, 0);
        EXPECT_NEAR(png_image.height, o.landscape ? short_side : long_side, 0);
        EXPECT_NEAR(rsvg_image.width, png_image.width, 1);
        EXPECT_NEAR(rsvg_image.height, png_image.height, 1);
        // The same strokes in the SVG and the PNG.
        const Ink svg_ink = ink_of(rsvg_image), png_ink = ink_of(png_image);
        EXPECT_NEAR(svg_ink.left, png_ink.left, 1);
        EXPECT_NEAR(svg_ink.top, png_ink.top, 1);
        EXPECT_EQ(strays(svg_ink, png_ink, 1), 0) << o.plot;
        EXPECT_EQ(strays(png_ink, svg_ink, 1), 0) << o.plot;
        setenv("HOME", dir.path.c_str(), 1);  // Inkscape keeps its preferences there
        ProcessResult inkscape = run_tool(
            INTERSECT_INKSCAPE,
            {"--export-type=png", "--export-dpi=50", "--export-filename=" + (dir / "inkscape.png"), dir / "plot.svg"});
        ASSERT_EQ(inkscape.status, 0) << inkscape.err;
        RgbImage inkscape_image;
        ASSERT_TRUE(read_png_rgb(dir / "inkscape.png", inkscape_image));
        EXPECT_NEAR(inkscape_image.width, o.landscape ? 585 : 413, 1);
    }
}

TEST(PlotViewProgram, InfoTellsWhatPlottingTakes)
{
    ProcessResult info = run_process(viewer, {"--info", golden("intersect-plot-o0.plt")});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(info.err, "");
    const std::vector<std::string> lines = lines_of(info.out);
    ASSERT_GE(lines.size(), 11u) << info.out;
    EXPECT_EQ(lines[0], "Page: A4 landscape, the plot rotated by 90 degrees; plot area 271.50 x 197.75 mm");
    EXPECT_EQ(lines[1], "Pen  Colour                  Strokes  Pen-down length");
    // Pen 2 draws the first line, 7909 units; pen 7 the 58 tick marks; pen 8 the frame
    // (2 x 10859 + 2 x 7909) and the axes (10859 + 7909): 56304 units, 1407.6 mm.
    EXPECT_EQ(lines[2], "  2  green          #00AA00        1       197.7 mm");
    EXPECT_EQ(lines[4].substr(0, 39), "  7  light grey     #AAAAAA       58   ");
    EXPECT_EQ(lines[5], "  8  dark grey      #555555        3      1407.6 mm");
    EXPECT_EQ(lines[8], "Labels: 6, 250 characters, in pen 3");
    EXPECT_EQ(lines[9], "Pen changes: 5") << "pens 1, 8, 7, 2 and 3 taken in turn";
    EXPECT_EQ(lines[10].rfind("Estimated plotting time: ", 0), 0u);
    EXPECT_NE(lines[10].find("at 20 cm/s (the stream's VS)"), std::string::npos);
}

// Bad input: one line on standard error that says what is wrong, status 1 (2 for a wrong
// command line), and nothing written: OUT neither made nor touched, no temporary file left.
TEST(PlotViewProgram, BadInputIsRefusedAndNothingIsWritten)
{
    ScratchDir dir;
    const std::string stream = read_file(golden("intersect-plot-o0.plt"));
    write_bytes(dir / "empty.plt", "");
    write_bytes(dir / "cut.plt", stream.substr(0, stream.size() / 2));
    write_bytes(dir / "text.plt", "Dies ist kein Plot.\n");
    write_bytes(dir / "good.plt", stream);
    write_bytes(dir / "kept.pdf", "kept");
    mkdir((dir / "locked").c_str(), 0555);
    mkdir((dir / "folder.pdf").c_str(), 0755);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const std::string v = "intersect-plot-view: ";
    std::vector<Case> cases = {
        {{dir / "missing.plt", dir / "kept.pdf"}, 1, v + dir / "missing.plt: No such file or directory\n"},
        {{dir / "empty.plt", dir / "kept.pdf"}, 1, v + dir / "empty.plt: empty: no plot stream in it\n"},
        {{dir / "cut.plt", dir / "kept.pdf"},
         1,
         v + dir / "cut.plt: truncated: the stream ends without the closing PCL reset (ESC E)\n"},
        {{dir / "text.plt", dir / "kept.pdf"},
         1,
         v + dir / "text.plt: not HP-GL/2: it begins with neither the PCL reset nor an HP-GL/2 command\n"},
        {{dir.path, dir / "kept.pdf"}, 1, v + dir.path + ": Is a directory\n"},
        // Written whole, then refused at the rename: the temporary file goes again.
        {{dir / "good.plt", dir / "folder.pdf"}, 1, v + "cannot write " + dir / "folder.pdf: Is a directory\n"},
        {{dir / "good.plt", dir / "good.plt/plot.png"},
         1,
         v + "cannot write " + dir / "good.plt/plot.png: Not a directory\n"},
        {{dir / "good.plt", dir / "no/such/dir/plot.svg"},
         1,
         v + "cannot write " + dir / "no/such/dir/plot.svg: No such file or directory\n"},
        {{dir / "good.plt", dir / "plot.eps"},
         2,
         v + "OUT's extension is none of .pdf, .svg and .png: '" +
             dir / "plot.eps' (see 'intersect-plot-view --help')\n"},
        {{dir / "good.plt", dir / "plot"},
         2,
         v + "OUT's extension is none of .pdf, .svg and .png: '" + dir / "plot' (see 'intersect-plot-view --help')\n"},
        // PLOT alone opens the window (tests/e2e/plot_window_test.cpp).
        {{"--bogus", dir / "good.plt", dir / "plot.pdf"},
         2,
         v + "unknown option '--bogus' (see 'intersect-plot-view --help')\n"},
        {{"--info"}, 2, v + "--info takes a PLOT (see 'intersect-plot-view --help')\n"},
    };
    // Root writes into a directory without write permission all the same.
    if (geteuid() != 0)
        cases.push_back({{dir / "good.plt", dir / "locked/plot.pdf"},
                         1,
                         v + "cannot write " + dir / "locked/plot.pdf: Permission denied\n"});
    for (const Case& c : cases) {
        ProcessResult run = run_process(viewer, c.args);
        EXPECT_EQ(run.status, c.status) << c.args.back();
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(read_file(dir / "kept.pdf"), "kept");
    std::vector<std::string> expected{"cut.plt",  "empty.plt", "folder.pdf", "good.plt",
                                      "kept.pdf", "locked",    "text.plt"};
    EXPECT_EQ(dir.files(), expected);
}

// --size N, the thumbnailer's: the PNG's longer side N pixels, the sheet's shape kept, in
// either orientation; anything but a whole number from 1 to 4096 refused.
TEST(PlotViewProgram, SizeIsThePngsLongerSide)
{
    for (const Orientation& o : orientations) {
        SCOPED_TRACE(o.plot);
        for (const int size : {1, 16, 128, 4096}) {
            SCOPED_TRACE(size);
            ScratchDir dir;
            ASSERT_EQ(run_process(viewer, {"--size", std::to_string(size), golden(o.plot), dir / "t.png"}).status, 0);
            RgbImage image;
            ASSERT_TRUE(read_png_rgb(dir / "t.png", image));
            const int longer = std::max(image.width, image.height), shorter = std::min(image.width, image.height);
            EXPECT_EQ(longer, size);
            if (size > 1) {
                EXPECT_EQ(image.width > image.height, o.landscape);
            }
            EXPECT_NEAR(shorter, size * 210.0 / 297.0, 0.5 + 1e-9);
        }
    }
    for (const char* bad : {"0", "4097", "-16", "12x", "", "99999999999999999999"}) {
        SCOPED_TRACE(bad);
        ScratchDir dir;
        const ProcessResult run = run_process(viewer, {"--size", bad, golden("intersect-plot-o0.plt"), dir / "t.png"});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, std::string("intersect-plot-view: --size takes a whole number from 1 to 4096, not '") + bad +
                               "' (see 'intersect-plot-view --help')\n");
        EXPECT_TRUE(dir.files().empty());
    }
}

TEST(PlotViewProgram, StandardInputAndHelp)
{
    ScratchDir dir;
    ProcessResult view = run_process(viewer, {"-", dir / "plot.svg"}, read_file(golden("intersect-plot-o1.plt")));
    ASSERT_EQ(view.status, 0) << view.err;
    EXPECT_NE(read_file(dir / "plot.svg").find("width=\"210mm\" height=\"297mm\""), std::string::npos);
    ProcessResult help = run_process(viewer, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: intersect-plot-view [--dpi N | --size N] [--format F] [--paper NAME] PLOT OUT\n"
                             "       intersect-plot-view [--dpi N] [--paper NAME] PLOT\n",
                             0),
              0u);
    // The window's keys, each one.
    for (const char* key : {"\n  + - or the wheel ", "\n  arrows, or drag ", "\n  f ", "\n  1 ", "\n  p ",
                            "\n  s  v  g ", "\n  q  Escape "})
        EXPECT_NE(help.out.find(key), std::string::npos) << key;
    EXPECT_NE(help.out.find("intersect-plot-view plot.plt plot.pdf && lp plot.pdf"), std::string::npos);
    ProcessResult version = run_process(viewer, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(lines_of(version.out).at(0), "intersect-plot-view 1.0");
}

// scripts/preview.sh, a call of the viewer: the golden plot upright, both lines in their
// colours; the picture's name made from the plot's, also without an extension; OUT's
// extension picks the format.
TEST(PlotViewProgram, PreviewScriptCallsTheViewer)
{
    ScratchDir dir;
    write_bytes(dir / "noext", read_file(golden("intersect-plot-o0.plt")));
    const std::string script = std::string(INTERSECT_SOURCE_DIR_PATH) + "/scripts/preview.sh";
    const std::string viewer_dir = std::filesystem::path(viewer).parent_path();
    auto on_path = [&] { setenv("PATH", (viewer_dir + ":" + std::getenv("PATH")).c_str(), 1); };
    ProcessResult png = run_process("/bin/bash", {script, dir / "noext"}, {}, on_path);
    ASSERT_EQ(png.status, 0) << png.err;
    EXPECT_EQ(png.out, dir / "noext.png\n");
    RgbImage image;
    ASSERT_TRUE(read_png_rgb(dir / "noext.png", image));
    EXPECT_GT(image.width, image.height) << "landscape, as on the screen";
    int green = 0, cyan = 0;
    for (const uint32_t rgb : image.rgb) {
        green += rgb == 0x00AA00;
        cyan += rgb == 0x00AAAA;
    }
    EXPECT_GT(green, 500) << "line 1, pen 2";
    EXPECT_GT(cyan, 500) << "line 2 and the labels, pen 3";
    ProcessResult svg = run_process("/bin/bash", {script, dir / "noext", dir / "out.svg"}, {}, on_path);
    ASSERT_EQ(svg.status, 0) << svg.err;
    EXPECT_EQ(read_file(dir / "out.svg").rfind("<?xml", 0), 0u);
}

// The drawing, whatever the stream's coordinates, widths and sizes: the same picture in
// every format and at every resolution, in bounded memory.

std::string plain_plot(const std::string& commands) { return "IN;SP1;" + commands + "PU;SP0;"; }

// A line to 2^30 - 1 or to 10^6 is the line to 20000 cut at the sheet: the same bytes in
// every format, and ink where the line is.
TEST(PlotViewDrawing, FarEndsDrawTheSameLine)
{
    ScratchDir dir;
    const char* const ends[] = {"20000", "1000000", "1073741823"};
    for (const char* end : ends)
        write_bytes(dir / (std::string(end) + ".plt"),
                    plain_plot("PW0.35;PA0,0;PD" + std::string(end) + "," + end + ";"));
    for (const std::string format : {"svg", "pdf", "png30", "png150", "png600"}) {
        std::string first;
        for (const char* end : ends) {
            const std::string out = dir / (std::string(end) + "." + format.substr(0, 3));
            std::vector<std::string> args{dir / (std::string(end) + ".plt"), out};
            if (format.size() > 3) args.insert(args.begin(), {"--dpi", format.substr(3)});
            ASSERT_EQ(run_process(viewer, args).status, 0) << end << " " << format;
            const std::string bytes = read_file(out);
            if (first.empty())
                first = bytes;
            else
                EXPECT_TRUE(bytes == first) << "PD to " << end << " as " << format << " is not PD to 20000";
        }
    }
    // The line is there: from the plot's corner (the plot area's lower left at 150 dpi, 75
    // and 36 pixels in: a plotter's stream, its sheet landscape) up to the plot area's top,
    // 7910 units (1168 pixels) on.
    ASSERT_EQ(
        run_tool(INTERSECT_PDFTOPPM, {"-r", "150", "-png", "-singlefile", dir / "1073741823.pdf", dir / "pdf"}).status,
        0);
    for (const std::string name : {"pdf.png", "1073741823.png"}) {
        RgbImage image;
        ASSERT_TRUE(read_png_rgb(dir / name, image));
        if (name != "pdf.png") {
            ASSERT_EQ(run_process(viewer, {"--dpi", "150", dir / "1073741823.plt", dir / name}).status, 0);
            ASSERT_TRUE(read_png_rgb(dir / name, image));
        }
        const Ink ink = ink_of(image);
        SCOPED_TRACE(name + ": ink " + box_of(ink));
        EXPECT_NEAR(ink.left, 75, 2);
        EXPECT_NEAR(ink.bottom, image.height - 36, 2);
        EXPECT_NEAR(ink.top, image.height - 36 - 1168, 2);  // landscape: the line leaves the plot area by its top
        EXPECT_NEAR(ink.bottom - ink.top, ink.right - ink.left, 2);
    }
}

// The golden plot and a stream of wide pens, dots and lines far off the sheet, as PNG, as
// the PDF rasterised by pdftoppm and as the SVG rasterised by rsvg-convert, at 30, 100 and
// 300 dpi: the same ink, to a pixel. (Below 100 dpi pdftoppm snaps lines thinner than a
// pixel to whole pixels and drops the frame's far side at the clip: the PDF is compared
// from 100 dpi on.)
TEST(PlotViewDrawing, EveryFormatTheSamePicture)
{
    ScratchDir dir;
    std::string hostile =
        "PW0.1;PA100,100;PD;PA3000,100;PD3000,100;PU;PW3;PA500,500;PD6000,4000,-90000,5000;PW8;PU;"
        "PA7000,2000;PD7000,2000;PU;PW0.5;PA0,9000;PD8000,-1073741823;PW12;PA9000,9000;PD1000000,"
        "-1000000;PU;PA200,7000;SI0.5,0.8;LBFar and wide\x03";
    write_bytes(dir / "hostile.plt", plain_plot(hostile));
    for (const std::string& plot : {golden("intersect-plot-o0.plt"), dir / "hostile.plt"}) {
        ASSERT_EQ(run_process(viewer, {plot, dir / "plot.pdf"}).status, 0);
        ASSERT_EQ(run_process(viewer, {plot, dir / "plot.svg"}).status, 0);
        for (const std::string dpi : {"30", "100", "300"}) {
            SCOPED_TRACE(plot + " at " + dpi + " dpi");
            ASSERT_EQ(run_process(viewer, {"--dpi", dpi, plot, dir / "plot.png"}).status, 0);
            ASSERT_EQ(
                run_tool(INTERSECT_PDFTOPPM, {"-r", dpi, "-png", "-singlefile", dir / "plot.pdf", dir / "pdf"}).status,
                0);
            ASSERT_EQ(run_tool(INTERSECT_RSVG_CONVERT,
                               {"-d", dpi, "-p", dpi, "-b", "white", "-o", dir / "svg.png", dir / "plot.svg"})
                          .status,
                      0);
            RgbImage png, pdf, svg;
            ASSERT_TRUE(read_png_rgb(dir / "plot.png", png));
            ASSERT_TRUE(read_png_rgb(dir / "pdf.png", pdf));
            ASSERT_TRUE(read_png_rgb(dir / "svg.png", svg));
            const Ink png_ink = ink_of(png), pdf_ink = ink_of(pdf), svg_ink = ink_of(svg);
            ASSERT_GT(png_ink.right, png_ink.left);
            for (const Ink* other : {&pdf_ink, &svg_ink}) {
                if (other == &pdf_ink && dpi == "30") continue;
                EXPECT_NEAR(other->width, png.width, 1);
                EXPECT_NEAR(other->left, png_ink.left, 1);
                EXPECT_NEAR(other->top, png_ink.top, 1);
                EXPECT_NEAR(other->right, png_ink.right, 1);
                EXPECT_NEAR(other->bottom, png_ink.bottom, 1);
                const int reach = dpi == "30" ? 2 : 1;
                EXPECT_EQ(strays(*other, png_ink, reach), 0)
                    << (other == &pdf_ink ? "the PDF's" : "the SVG's") << " ink";
                EXPECT_EQ(strays(png_ink, *other, reach), 0)
                    << "ink without the " << (other == &pdf_ink ? "PDF's" : "SVG's");
            }
        }
    }
}

// The PDF's text layer is found and copied, but never painted: a renderer that turns the
// page into paths and glyphs draws no glyph at all.
// A DV label's text runs down its cells in the PDF's text layer, over the ink the stroke
// font draws, and one along its base line across; pdftotext finds each as one word.
TEST(PlotViewDrawing, PdfTextOfAVerticalLabelRunsDown)
{
    const struct {
        const char* word;
        const char* commands;
        bool down;
    } labels[] = {
        {"VERTICAL", "DV1;LBVERTICAL\x03", true},
        {"ACROSS", "LBACROSS\x03", false},
        {"UPWARD", "DI0,1;DV1;LBUPWARD\x03", false},  // the base line up: its cells run to the right
    };
    for (const auto& label : labels) {
        SCOPED_TRACE(label.word);
        ScratchDir dir;
        write_bytes(dir / "plot.plt", std::string("\x1b"
                                                  "E\x1b%0BIN;SP1;SI0.3,0.4;PA3000,5000;") +
                                          label.commands + "\x1b" + "E");
        ASSERT_EQ(run_process(viewer, {dir / "plot.plt", dir / "plot.pdf"}).status, 0);
        ProcessResult text = run_tool(INTERSECT_PDFTOTEXT, {"-bbox", dir / "plot.pdf", "-"});
        ASSERT_EQ(text.status, 0);
        std::smatch box;
        ASSERT_TRUE(std::regex_search(text.out, box,
                                      std::regex("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                                                 "yMax=\"([0-9.]+)\">" +
                                                 std::string(label.word) + "</word>")))
            << text.out;
        const double left = std::stod(box[1]), top = std::stod(box[2]), right = std::stod(box[3]),
                     bottom = std::stod(box[4]);
        // At 72 dots an inch a pixel is a point, as pdftotext's boxes are.
        ASSERT_EQ(
            run_tool(INTERSECT_PDFTOPPM, {"-r", "72", "-png", "-singlefile", dir / "plot.pdf", dir / "ink"}).status, 0);
        RgbImage image;
        ASSERT_TRUE(read_png_rgb(dir / "ink.png", image));
        const Ink ink = ink_of(image);
        SCOPED_TRACE("ink " + box_of(ink) + ", word " + std::string(box[0]));
        if (label.down)
            EXPECT_GT(bottom - top, 4 * (right - left));
        else
            EXPECT_GT(right - left, 4 * (bottom - top));
        // The word lies over the ink, to within a character's gap (4.5 mm, 13 points).
        EXPECT_NEAR(left, ink.left, 13);
        EXPECT_NEAR(right, ink.right, 13);
        EXPECT_NEAR(top, ink.top, 13);
        EXPECT_NEAR(bottom, ink.bottom, 13);
    }
}

TEST(PlotViewDrawing, PdfTextLayerIsNeverPainted)
{
    ScratchDir dir;
    ASSERT_EQ(run_process(viewer, {golden("intersect-plot-o0.plt"), dir / "plot.pdf"}).status, 0);
    ProcessResult text = run_tool(INTERSECT_PDFTOTEXT, {dir / "plot.pdf", "-"});
    ASSERT_EQ(text.status, 0);
    EXPECT_NE(text.out.find("1 Einheit entspricht 0.500"), std::string::npos) << text.out;
    ASSERT_EQ(run_tool(INTERSECT_PDFTOCAIRO, {"-svg", dir / "plot.pdf", dir / "page.svg"}).status, 0);
    const std::string page = read_file(dir / "page.svg");
    EXPECT_NE(page.find("<path"), std::string::npos);  // the strokes are there
    EXPECT_EQ(page.find("glyph"), std::string::npos) << "the text layer is painted";
}

// Streams that grow: a 4 MiB label, 200 pens wider than the sheet, moves to 2^30 - 1
// again and again, 200000 strokes. Each format is made within an address space of 256 MiB
// (under the sanitizers, which reserve more, without it) and in the child's deadline.
TEST(PlotViewDrawing, HostileStreamsInBoundedMemory)
{
    ScratchDir dir;
    std::string label = "PA100,100;LB" + std::string(size_t(4) << 20, 'W') + "\x03";
    std::string wide = "PW1073741823;";
    for (int i = 0; i < 200; ++i) wide += "PA" + std::to_string(i * 10) + ",0;PD" + std::to_string(i * 10) + ",50;PU;";
    std::string far_moves = "PA0,0;PD;";
    for (int i = 0; i < 100000; ++i) far_moves += "PR1073741823,1073741823;";
    std::string many;
    for (int i = 0; i < 200000; ++i) {
        const int x = i * 37 % 10000, y = i * 53 % 7500;
        many += "PA" + std::to_string(x) + "," + std::to_string(y) + ";PD" + std::to_string(x + 40) + "," +
                std::to_string(y + 30) + ";PU;";
    }
    const std::pair<const char*, const std::string*> streams[] = {
        {"label", &label}, {"wide", &wide}, {"far", &far_moves}, {"many", &many}};
    const auto limited = [] {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        const rlimit limit{rlim_t(256) << 20, rlim_t(256) << 20};
        setrlimit(RLIMIT_AS, &limit);
#endif
    };
    for (const auto& [name, stream] : streams) {
        write_bytes(dir / "plot.plt", plain_plot(*stream));
        for (const std::string format : {"svg", "pdf", "png"}) {
            SCOPED_TRACE(std::string(name) + " as " + format);
            const std::string out = dir / ("plot." + format);
            ProcessResult view = run_process(viewer, {dir / "plot.plt", out}, {}, limited);
            ASSERT_EQ(view.status, 0) << view.err;
            const std::string bytes = read_file(out);
            if (format == "png") {
                RgbImage image;
                ASSERT_TRUE(read_png_rgb(out, image));
                EXPECT_EQ(image.width, 1754);  // A4 landscape (a plotter's sheet) at 150 dpi
            } else if (format == "pdf") {
                EXPECT_EQ(run_tool(INTERSECT_PDFINFO, {out}).status, 0);
            } else {
                EXPECT_EQ(bytes.substr(bytes.size() - 7), "</svg>\n");
            }
            EXPECT_LT(bytes.size(), 40u << 20);
            std::filesystem::remove(out);
        }
    }
}

// --info walks a label's glyphs as the writers do: a 4 MiB label is told within the same
// address space of 256 MiB (it once laid every glyph out at once, gigabytes for a long label).
TEST(PlotViewInfo, LongLabelInBoundedMemory)
{
    ScratchDir dir;
    write_bytes(dir / "plot.plt", plain_plot("SP1;PA100,100;LB" + std::string(size_t(4) << 20, 'W') + "\x03"));
    const auto limited = [] {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        const rlimit limit{rlim_t(256) << 20, rlim_t(256) << 20};
        setrlimit(RLIMIT_AS, &limit);
#endif
    };
    ProcessResult info = run_process(viewer, {"--info", dir / "plot.plt"}, {}, limited);
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("Labels: 1, 4194304 characters, in pen 1"), std::string::npos) << info.out;
    // W is four strokes in the font: every glyph's strokes are counted.
    EXPECT_NE(info.out.find("  16777216  "), std::string::npos) << info.out;
}

// The sheet is the paper a person has: the system's (PAPERSIZE here) or --paper's, the plot
// centred on it at true size, its frame as large on every paper; a paper too small for the
// plot area or unknown to libpaper is refused and nothing is written.
TEST(PlotViewDrawing, PaperChoosesTheSheet)
{
    struct Case {
        const char* system;  // PAPERSIZE
        std::vector<std::string> options;
        const char* page_size;  // as pdfinfo tells it; nullptr: refused
        int width, height;      // the PNG at 100 dpi
        const char* info_page;  // as --info names it
    };
    const Case cases[] = {
        {"a4", {}, "841.89 x 595.276 pts (A4)", 1169, 827, "A4"},
        {"letter", {}, "792 x 612 pts (letter)", 1100, 850, "Letter"},
        {"a4", {"--paper", "Letter"}, "792 x 612 pts (letter)", 1100, 850, "Letter"},
        {"letter", {"--paper=a3"}, "1190.55 x 841.89 pts (A3)", 1654, 1169, "A3"},
        {"a4", {"--paper", "a5"}, nullptr, 0, 0, nullptr},
        {"a4", {"--paper", "no-such-paper"}, nullptr, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        const std::string what = std::string("PAPERSIZE=") + c.system + (c.options.empty() ? "" : " " + c.options[0]);
        SCOPED_TRACE(what);
        const auto with_paper = [&c] { setenv("PAPERSIZE", c.system, 1); };
        for (const char* format : {"plot.pdf", "plot.png"}) {
            std::vector<std::string> args = c.options;
            if (std::string(format) == "plot.png") args.insert(args.end(), {"--dpi", "100"});
            args.insert(args.end(), {golden("intersect-plot-o0.plt"), dir / format});
            ProcessResult view = run_process(viewer, args, {}, with_paper);
            if (!c.page_size) {
                EXPECT_EQ(view.status, 2);
                EXPECT_NE(view.err.find("--paper takes a paper "), std::string::npos) << view.err;
                EXPECT_NE(view.err.find(", not '" + c.options[1] + "' (see 'intersect-plot-view --help')\n"),
                          std::string::npos)
                    << view.err;
                continue;
            }
            ASSERT_EQ(view.status, 0) << view.err;
        }
        if (!c.page_size) {
            EXPECT_TRUE(dir.files().empty());
            continue;
        }
        ProcessResult info = run_tool(INTERSECT_PDFINFO, {dir / "plot.pdf"});
        EXPECT_NE(info.out.find("Page size:       " + std::string(c.page_size)), std::string::npos) << info.out;
        // --info names the same sheet.
        std::vector<std::string> info_args = c.options;
        info_args.insert(info_args.end(), {"--info", golden("intersect-plot-o0.plt")});
        const ProcessResult report = run_process(viewer, info_args, {}, with_paper);
        ASSERT_EQ(report.status, 0) << report.err;
        EXPECT_EQ(report.err, "");
        EXPECT_EQ(lines_of(report.out).at(0), "Page: " + std::string(c.info_page) +
                                                  " landscape, the plot rotated by 90 degrees; plot area "
                                                  "271.50 x 197.75 mm");
        RgbImage image;
        ASSERT_TRUE(read_png_rgb(dir / "plot.png", image));
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        // The frame, 271.5 x 197.75 mm (1069 x 779 pixels), in the sheet's middle.
        const Ink ink = ink_of(image);
        EXPECT_NEAR(ink.right - ink.left, 1069, 1);
        EXPECT_NEAR(ink.bottom - ink.top, 779, 1);
        EXPECT_NEAR(ink.left + ink.right, image.width - 1, 2);
        EXPECT_NEAR(ink.top + ink.bottom, image.height - 1, 2);
    }
}

}  // namespace
