// The viewer on the web page: the plot stream drawn as SVG by the same reader and writer
// as intersect-plot-view's, for platform/screen/canvas/page/plot-preview.js.
#include <emscripten/emscripten.h>

#include <string>
#include <string_view>

#include "view/plot_stream.h"
#include "view/svg_writer.h"

namespace {

std::string answer;    // the last SVG document, or "error: " and the reason
std::string warnings;  // the last stream's warnings, a line each (what it skipped)

}  // namespace

// The SVG document of the stream's bytes, valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* plot_view_svg(const char* bytes, int size)
{
    PlotDrawing drawing;
    std::string error;
    warnings.clear();
    if (size < 0 || !read_plot_stream(std::string_view(bytes, size_t(size)), drawing, error)) {
        answer = "error: " + error;
        return answer.c_str();
    }
    write_plot_svg(drawing, answer);
    for (const std::string& warning : drawing.warnings) warnings += warning + "\n";
    return answer.c_str();
}

// The warnings of the last stream drawn, as intersect-plot-view gives them (a line each),
// valid until the next call of plot_view_svg.
extern "C" EMSCRIPTEN_KEEPALIVE const char* plot_view_warnings() { return warnings.c_str(); }
