// The viewer's reader of the HP-GL/2 stream on any bytes: it accepts or refuses with a
// reason, never crashes or hangs; what it accepts the SVG writer and the --info report
// draw whole, every stroke with a point at least, every piece of ink and fill handed to the
// writers finite (the writers themselves are fuzz_plot_writers's).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tests/view/ink_finite.h"
#include "view/plot_info.h"
#include "view/plot_ink.h"
#include "view/plot_page.h"
#include "view/plot_stream.h"
#include "view/svg_writer.h"

namespace {

[[noreturn]] void fail(const char* why)
{
    std::fprintf(stderr, "read_plot_stream: %s\n", why);
    std::abort();
}

void check_ink(const PlotDrawing& drawing)
{
    PlotPage page;
    plot_page_of(drawing, page);
    if (!ink_is_finite(drawing, page)) fail("ink or a fill handed to the writers not finite");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    PlotDrawing drawing;
    std::string error;
    if (!read_plot_stream(bytes, drawing, error)) {
        if (error.empty()) fail("refused without a reason");
        return 0;
    }
    if (!error.empty()) fail("accepted with a reason");
    for (const PlotStroke& stroke : drawing.strokes)
        if (stroke.count == 0 || stroke.style >= drawing.stroke_styles.size() ||
            stroke.first + stroke.count > drawing.points.size() || stroke_style(drawing, stroke).pen <= 0)
            fail("a stroke without a point, a style or a pen");
    for (const PlotLabel& label : drawing.labels)
        if (label.style >= drawing.label_styles.size() ||
            size_t(label.text_first) + label.text_length > drawing.label_text.size())
            fail("a label without its style or text");
    check_ink(drawing);
    std::string svg, info;
    write_plot_svg(drawing, svg);
    if (svg.size() < 7 || svg.compare(svg.size() - 7, 7, "</svg>\n") != 0) fail("an SVG document cut short");
    write_plot_info(drawing, a4_paper, info);
    if (info.rfind("Page: A4 ", 0) != 0) fail("an --info report without its page");
    return 0;
}
