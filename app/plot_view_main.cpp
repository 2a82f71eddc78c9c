// intersect-plot-view: draws an HP-GL/2 plot of intersect-plot as PDF, SVG or PNG at true
// size, or tells what plotting it takes (--info).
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
#include "view/system_paper.h"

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

constexpr std::string_view usage =
    "Usage: intersect-plot-view [--dpi N] [--paper NAME] PLOT OUT\n"
    "       intersect-plot-view --info PLOT\n"
    "       intersect-plot-view --help | --version\n"
    "\n"
    "Draws the HP-GL/2 plot PLOT (written by intersect-plot; - reads standard input) as\n"
    "a pen plotter draws it: at true size (1 plotter unit = 0.025 mm) in the middle of\n"
    "the paper, each pen in the screen's colour of its number, in the widths that PW\n"
    "sets, the labels in a stroke font. OUT's extension picks the format:\n"
    "  .pdf   a PDF page, the labels' text searchable and copyable\n"
    "  .svg   an SVG document, the labels' text searchable and copyable\n"
    "  .png   a PNG image, N dots per inch (--dpi, default 150)\n"
    "OUT is written whole or not at all: through a temporary file beside it.\n"
    "\n"
    "  --paper NAME  the sheet: A4, Letter, A3 or any paper that paperconf -a lists;\n"
    "                without it the system's paper (PAPERSIZE, /etc/papersize)\n"
    "  --info PLOT   the pens used, pen-down length per pen, pen-up travel, labels and\n"
    "                the estimated plotting time\n"
    "\n"
    "To print the plot on any printer:\n"
    "  intersect-plot-view plot.plt plot.pdf && lp plot.pdf\n"
    "at 100 %, where a queue would scale the page: lp -o print-scaling=none plot.pdf\n"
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
int write_out(const PlotDrawing& drawing, OutFormat format, double dpi, const PlotPaper& paper, const std::string& out)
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
        plot_page_on(drawing, paper, page);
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

// The paper named on the command line (refused when unknown or too small for the plot), or
// the system's (A4, with a warning, when it is unknown or too small).
bool choose_paper(const std::string& name, PlotPaper& paper, int& status)
{
    const std::string area = "the plot area of 197.75 x 271.5 mm";
    if (!name.empty()) {
        if (!paper_named(name, paper)) {
            status = refuse("--paper " + name + ": no such paper (A4, Letter, A3, ...: paperconf -a lists them)");
            return false;
        }
        if (!paper_holds_plot(paper)) {
            status = refuse("--paper " + name + ": smaller than " + area);
            return false;
        }
        return true;
    }
    std::string system;
    if (!system_paper(paper, system) && !system.empty())
        std::fprintf(stderr, "%s: warning: the system's paper %s is unknown: the plot is drawn on A4\n", program,
                     system.c_str());
    if (!paper_holds_plot(paper)) {
        std::fprintf(stderr, "%s: warning: the system's paper %s is smaller than %s: the plot is drawn on A4\n",
                     program, paper.name, area.c_str());
        paper = a4_paper;
    }
    return true;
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

}  // namespace

int main(int argc, char** argv)
{
    std::string arguments[3];
    int count = 0;
    bool info = false;
    double dpi = default_png_dpi;
    std::string paper_name;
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
        } else if (argument == "--paper" && i + 1 < argc) {
            paper_name = argv[++i];
        } else if (argument.substr(0, 8) == "--paper=") {
            paper_name = std::string(argument.substr(8));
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
    if (count != 2) return refuse("give a PLOT and an OUT");
    const OutFormat format = format_of(arguments[1]);
    if (format == OutFormat::none) return refuse(arguments[1] + ": the extension is none of .pdf, .svg and .png");
    PlotPaper paper;
    if (!choose_paper(paper_name, paper, status)) return status;
    PlotDrawing drawing;
    if (!read_drawing(arguments[0], drawing, status)) return status;
    return write_out(drawing, format, dpi, paper, arguments[1]);
}
