// The viewer's writers on whatever the reader accepts: the PDF, the PNG (at the lowest
// resolution, so that a run stays short) and the SVG are each written whole, or the cairo
// writer says why not; never a crash, a hang or a leak.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

#include "view/cairo_writer.h"
#include "view/plot_stream.h"
#include "view/svg_writer.h"

namespace {

[[noreturn]] void fail(const char* why)
{
    std::fprintf(stderr, "plot writers: %s\n", why);
    std::abort();
}

// The first bytes written to the memory file since it was emptied.
std::string written_head(int fd, size_t count)
{
    std::string head(count, '\0');
    const ssize_t n = pread(fd, head.data(), count, 0);
    head.resize(n > 0 ? size_t(n) : 0);
    return head;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    PlotDrawing drawing;
    std::string error;
    if (!read_plot_stream(bytes, drawing, error)) return 0;
    static const int memory = memfd_create("picture", 0);
    for (const CairoFormat format : {CairoFormat::pdf, CairoFormat::png}) {
        if (ftruncate(memory, 0) != 0 || lseek(memory, 0, SEEK_SET) != 0) std::abort();
        error.clear();
        if (!write_plot_cairo(drawing, format, 10, memory, error)) {
            if (error.empty()) fail("failed without a reason");
            continue;
        }
        const std::string head = written_head(memory, 41);
        if (format == CairoFormat::pdf && head.rfind("%PDF-", 0) != 0) fail("a PDF without its header");
        if (format == CairoFormat::png && (head.rfind("\x89PNG\r\n\x1a\n", 0) != 0 || head.find("pHYs") != 37))
            fail("a PNG without its signature or its resolution after the header");
    }
    std::string svg;
    write_plot_svg(drawing, svg);
    if (svg.size() < 7 || svg.compare(svg.size() - 7, 7, "</svg>\n") != 0) fail("an SVG document cut short");
    return 0;
}
