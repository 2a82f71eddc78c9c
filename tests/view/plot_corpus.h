// The streams other programs write, made in a test's directory with the Debian programs
// (nothing of them is kept in the tree): plotutils' graph and plot, gnuplot's hpgl and pcl5
// terminals, and pstoedit; each case beside the program's own picture of the same drawing.
// Shared by the corpus test (tests/view/plot_corpus_test.cpp) and the window's
// (tests/e2e/plot_window_test.cpp). The programs' paths come from CMake (INTERSECT_GRAPH,
// INTERSECT_PLOT, INTERSECT_GNUPLOT, INTERSECT_PSTOEDIT, INTERSECT_GS).
#pragma once

#include <string>
#include <vector>

#include "tests/support/run_process.h"

namespace plot_corpus {

struct Tools {
    const char* graph = INTERSECT_GRAPH;
    const char* plot = INTERSECT_PLOT;
    const char* gnuplot = INTERSECT_GNUPLOT;
    const char* pstoedit = INTERSECT_PSTOEDIT;
    const char* gs = INTERSECT_GS;
};

inline bool found(const char* path)
{
    return path[0] != '\0' && std::string(path).find("NOTFOUND") == std::string::npos;
}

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
inline const char* const data_points = "printf '0 0\\n1 1\\n2 4\\n3 9\\n4 5\\n5 7\\n' > data.txt; ";
// gnuplot's picture without text (its fonts differ), the plot placed in screen fractions,
// so that both terminals put the border where the other does; the PNG's size is the
// stream's sheet at 100 dpi, which the corpus test measures from the border.
inline const char* const gnuplot_plot =
    "unset key; unset xtics; unset ytics; set lmargin at screen 0.1; set rmargin at screen 0.9; "
    "set bmargin at screen 0.1; set tmargin at screen 0.9; set samples 300; "
    "plot [-10:10] sin(x) with lines lw 1, x*x/50-1 with lines lw 1, cos(x)/2 with lines lw 1";
// A PostScript drawing of lines, a circle, a filled triangle and a curve, in the lower
// part of the page (a plotter's sheet is landscape).
inline const char* const postscript =
    "%%!PS-Adobe-3.0\\n0.2 setlinewidth\\n"
    "newpath 100 100 moveto 200 100 lineto 200 200 lineto 100 200 lineto closepath stroke\\n"
    "newpath 300 150 50 0 360 arc closepath stroke\\n"
    "newpath 100 300 moveto 250 300 lineto 175 420 lineto closepath fill\\n"
    "newpath 300 300 moveto 450 450 350 500 500 300 curveto stroke\\n"
    "newpath 50 50 moveto 550 50 lineto 550 500 lineto stroke\\nshowpage\\n";

inline std::vector<CorpusCase> corpus()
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

inline const char* tool_path(const Tools& tools, const std::string& name)
{
    if (name == "graph") return tools.graph;
    if (name == "plot") return tools.plot;
    if (name == "gnuplot") return tools.gnuplot;
    if (name == "pstoedit") return tools.pstoedit;
    return tools.gs;
}

// The programs of the case that are not installed, as "gnuplot, gs"; empty where none is missing.
inline std::string missing_tools(const CorpusCase& c)
{
    const Tools tools;
    std::string missing;
    for (const char* need : c.needs)
        if (!found(tool_path(tools, need))) missing += std::string(missing.empty() ? "" : ", ") + need;
    return missing;
}

// The case by its name (the first case where there is none of that name).
inline CorpusCase corpus_case(const std::string& name)
{
    const std::vector<CorpusCase> cases = corpus();
    for (const CorpusCase& c : cases)
        if (name == c.name) return c;
    return cases.front();
}

// Runs one of a case's scripts in the directory dir (a path of the test's own making);
// size is "WIDTH=w HEIGHT=h" or empty.
inline ProcessResult run_script(const std::string& dir, const std::string& script, const std::string& size)
{
    const Tools tools;
    const std::string exports = "export GRAPH='" + std::string(tools.graph) + "' PLOT='" + tools.plot + "' GNUPLOT='" +
                                tools.gnuplot + "' PSTOEDIT='" + tools.pstoedit + "' GS='" + tools.gs + "' " + size +
                                "; cd '" + dir + "' && ";
    return run_process("/bin/bash", {"-c", exports + script});
}

}  // namespace plot_corpus
