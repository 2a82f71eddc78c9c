// The viewer's writers on whatever the reader accepts: the PDF, the PNG (at the lowest
// resolution, so that a run stays short) and the SVG are each written whole to a file that
// takes everything; never a crash, a hang or a leak.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

#include "view/pdf_writer.h"
#include "view/plot_page.h"
#include "view/plot_stream.h"
#include "view/png_writer.h"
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
    PlotPage page;
    plot_page_of(drawing, page);
    static const int memory = memfd_create("picture", 0);
    enum Kind { pdf, png, svg };
    for (const Kind kind : {pdf, png, svg}) {
        if (ftruncate(memory, 0) != 0 || lseek(memory, 0, SEEK_SET) != 0) std::abort();
        error.clear();
        const bool written = kind == pdf   ? write_plot_pdf(drawing, page, memory, error)
                             : kind == png ? write_plot_png(drawing, page, 10, memory, error)
                                           : write_plot_svg(drawing, page, memory, error);
        if (!written) fail("a picture not written to a file that takes everything");
        const std::string head = written_head(memory, 41);
        if (kind == pdf && head.rfind("%PDF-", 0) != 0) fail("a PDF without its header");
        if (kind == png && (head.rfind("\x89PNG\r\n\x1a\n", 0) != 0 || head.find("pHYs") != 37))
            fail("a PNG without its signature or its resolution after the header");
        if (kind == svg && head.rfind("<?xml", 0) != 0) fail("an SVG without its declaration");
    }
    return 0;
}
