// intersect-plot-view: draws an HP-GL/2 plot of intersect-plot as PDF, SVG or PNG at true
// size, or tells what plotting it takes (--info).
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "view/pdf_writer.h"
#include "view/plot_info.h"
#include "view/plot_page.h"
#include "view/plot_stream.h"
#include "view/png_writer.h"
#include "view/svg_writer.h"
#include "view/window_view.h"

#ifndef INTERSECT_VERSION
#error "INTERSECT_VERSION is the project's version, given by the build"
#endif
#ifndef INTERSECT_DOC_DIR
#error "INTERSECT_DOC_DIR is where the installed notes are, given by the build"
#endif

namespace {

constexpr const char* program = "intersect-plot-view";
constexpr double default_png_dpi = 150;
constexpr size_t largest_plot = size_t(256) << 20;
constexpr long largest_size = 4096;

constexpr std::string_view usage =
    "Usage: intersect-plot-view [--dpi N | --size N] PLOT OUT\n"
    "       intersect-plot-view [--dpi N] PLOT\n"
    "       intersect-plot-view --info PLOT\n"
    "       intersect-plot-view --help | --version\n"
    "\n"
    "Draws the HP-GL/2 plot PLOT (written by intersect-plot; - reads standard input) as\n"
    "a pen plotter draws it: on an A4 sheet at true size (1 plotter unit = 0.025 mm),\n"
    "each pen in the screen's colour of its number, in the widths that PW sets, the\n"
    "labels in a stroke font. OUT's extension picks the format:\n"
    "  .pdf   a PDF page, the labels' text searchable and copyable\n"
    "  .svg   an SVG document, the labels' text searchable and copyable\n"
    "  .png   a PNG image, N dots per inch (--dpi, default 150), or N pixels on its\n"
    "         longer side (--size, from 1 to 4096: the desktop's thumbnails)\n"
    "OUT is written whole or not at all: through a temporary file beside it.\n"
    "\n"
    "Without OUT, the plot is shown in a window, the sheet fitted to it. The keys:\n"
    "  + - or the wheel   zoom in and out, round the pointer\n"
    "  arrows, or drag    move the sheet\n"
    "  f                  fit the sheet to the window\n"
    "  1                  true size, by the display's own millimetres\n"
    "  p                  print: lp, the PDF that OUT .pdf writes\n"
    "  s  v  g            save the PDF, SVG or PNG beside PLOT (never over a file)\n"
    "  q  Escape          end\n"
    "\n"
    "  --info PLOT   the pens used, pen-down length per pen, pen-up travel, labels and\n"
    "                the estimated plotting time\n"
    "\n"
    "To print the plot on any printer:\n"
    "  intersect-plot-view plot.plt plot.pdf && lp plot.pdf\n"
    "\n"
    "Exit status: 0 done, 1 PLOT unreadable or not a complete plot, or OUT not\n"
    "written, 2 a wrong command line.\n"
    "\n"
    "The manual page intersect-plot-view(1) and " INTERSECT_DOC_DIR
    "/docs/plot-view.md\n"
    "tell more.\n";

constexpr std::string_view version =
    "intersect-plot-view " INTERSECT_VERSION
    "\n"
    "Copyright (c) 2026 The intersect authors\n"
    "License: MIT <https://opensource.org/licenses/MIT>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n"
    "The label font: the Hershey Fonts, originally created by Dr. A. V. Hershey while\n"
    "working at the U. S. National Bureau of Standards.\n";

int fail(const std::string& what)
{
    std::fprintf(stderr, "%s: %s\n", program, what.c_str());
    return 1;
}

int refuse(const std::string& what)
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program, what.c_str(), program);
    return 2;
}

bool read_plot(const std::string& name, std::string& bytes, std::string& error)
{
    int fd = name == "-" ? 0 : open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat status;
    if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        error = std::strerror(EISDIR);
        close(fd);
        return false;
    }
    char chunk[65536];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::strerror(errno);
            if (fd != 0) close(fd);
            return false;
        }
        if (n == 0) break;
        bytes.append(chunk, size_t(n));
        if (bytes.size() > largest_plot) {
            error = "larger than 256 MiB: not a plot of intersect-plot";
            if (fd != 0) close(fd);
            return false;
        }
    }
    if (fd != 0) close(fd);
    return true;
}

enum class OutFormat { none, pdf, svg, png };

OutFormat format_of(const std::string& name)
{
    const size_t dot = name.find_last_of('.');
    const size_t slash = name.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return OutFormat::none;
    std::string extension = name.substr(dot + 1);
    for (char& c : extension) c = char(std::tolower(uint8_t(c)));
    if (extension == "pdf") return OutFormat::pdf;
    if (extension == "svg") return OutFormat::svg;
    if (extension == "png") return OutFormat::png;
    return OutFormat::none;
}

// Writes OUT through a temporary file in its directory, renamed over OUT once complete.
int write_out(const PlotDrawing& drawing, OutFormat format, double dpi, const std::string& out)
{
    const size_t slash = out.find_last_of('/');
    const std::string directory = slash == std::string::npos ? "" : out.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? out : out.substr(slash + 1);
    if (base.empty()) return fail(out + ": not a file name");
    std::string temporary = directory + "." + base + ".XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return fail("cannot write " + out + ": " + std::strerror(errno));
    // A new file as any other program makes it: read and write as the umask allows.
    const mode_t mask = umask(0);
    umask(mask);
    std::string error;
    bool written = false;
    if (fchmod(fd, 0666 & ~mask) != 0) {
        error = std::strerror(errno);
    } else {
        PlotPage page;
        plot_page_of(drawing, page);
        if (format == OutFormat::svg) written = write_plot_svg(drawing, page, fd, error);
        if (format == OutFormat::pdf) written = write_plot_pdf(drawing, page, fd, error);
        if (format == OutFormat::png) written = write_plot_png(drawing, page, dpi, fd, error);
    }
    if (written && fsync(fd) != 0 && errno != EINVAL) {
        written = false;
        error = std::strerror(errno);
    }
    if (close(fd) != 0 && written) {
        written = false;
        error = std::strerror(errno);
    }
    if (written && rename(temporary.c_str(), out.c_str()) != 0) {
        written = false;
        error = std::strerror(errno);
    }
    if (!written) {
        unlink(temporary.c_str());
        return fail("cannot write " + out + ": " + error);
    }
    return 0;
}

bool read_drawing(const std::string& plot, PlotDrawing& drawing, int& status)
{
    std::string bytes, error;
    if (!read_plot(plot, bytes, error) || !read_plot_stream(bytes, drawing, error)) {
        status = fail((plot == "-" ? std::string("standard input") : plot) + ": " + error);
        return false;
    }
    for (const std::string& warning : drawing.warnings)
        std::fprintf(stderr, "%s: %s: warning: %s\n", program, plot.c_str(), warning.c_str());
    return true;
}

// The scale at which the PNG's longer side is `size` pixels.
double dpi_for_size(const PlotDrawing& drawing, int size)
{
    PlotPage page;
    plot_page_of(drawing, page);
    return size * 25.4 / std::max(page.width_mm, page.height_mm);
}

}  // namespace

bool plot_view_write(const PlotDrawing& drawing, double png_dpi, const std::string& out)
{
    return write_out(drawing, format_of(out), png_dpi, out) == 0;
}

int main(int argc, char** argv)
{
    std::string arguments[3];
    int count = 0;
    bool info = false;
    double dpi = default_png_dpi;
    int size = 0;  // --size: the PNG's longer side, in place of --dpi
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" && argc == 2) {
            std::fwrite(usage.data(), 1, usage.size(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (argument == "--version" && argc == 2) {
            std::fwrite(version.data(), 1, version.size(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (argument == "--info") {
            info = true;
        } else if (argument == "--dpi" && i + 1 < argc) {
            char* end = nullptr;
            dpi = std::strtod(argv[++i], &end);
            if (*end != '\0' || !(dpi >= 10 && dpi <= 2400)) return refuse("--dpi takes a number from 10 to 2400");
        } else if (argument == "--size" && i + 1 < argc) {
            char* end = nullptr;
            errno = 0;
            const long pixels = std::strtol(argv[++i], &end, 10);
            if (end == argv[i] || *end != '\0' || errno || pixels < 1 || pixels > largest_size)
                return refuse("--size takes a whole number from 1 to 4096");
            size = int(pixels);
        } else if (argument == "--") {
            for (++i; i < argc && count < 3; ++i) arguments[count++] = argv[i];
            if (i < argc) ++count;
            break;
        } else if (argument.size() > 1 && argument[0] == '-') {
            return refuse("unknown option " + std::string(argument));
        } else if (count < 3) {
            arguments[count++] = std::string(argument);
        } else {
            ++count;
        }
    }
    int status = 0;
    if (info) {
        if (count != 1) return refuse("--info takes one PLOT");
        PlotDrawing drawing;
        if (!read_drawing(arguments[0], drawing, status)) return status;
        std::string report;
        write_plot_info(drawing, report);
        std::fwrite(report.data(), 1, report.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : fail(std::string("standard output: ") + std::strerror(errno));
    }
    if (count == 1) {
        PlotDrawing drawing;
        if (!read_drawing(arguments[0], drawing, status)) return status;
        return show_plot_window(drawing, arguments[0], dpi);
    }
    if (count != 2) return refuse("give a PLOT and an OUT");
    const OutFormat format = format_of(arguments[1]);
    if (format == OutFormat::none) return refuse(arguments[1] + ": the extension is none of .pdf, .svg and .png");
    PlotDrawing drawing;
    if (!read_drawing(arguments[0], drawing, status)) return status;
    if (size) dpi = dpi_for_size(drawing, size);
    return write_out(drawing, format, dpi, arguments[1]);
}
