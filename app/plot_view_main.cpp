// intersect-plot-view: draws an HP-GL/2 plot of intersect-plot as PDF, SVG or PNG at true
// size, shows it in a window, or tells what plotting it takes (--info).
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <new>
#include <string>
#include <string_view>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/plot_view_command_line.h"
#include "platform/system/runtime.h"
#include "platform/system/write_all.h"
#include "view/pdf_writer.h"
#include "view/plot_info.h"
#include "view/plot_page.h"
#include "view/plot_stream.h"
#include "view/png_writer.h"
#include "view/svg_writer.h"
#include "view/system_paper.h"
#include "view/window_view.h"

#ifndef INTERSECT_VERSION
#error "INTERSECT_VERSION is the project's version, given by the build"
#endif
#ifndef INTERSECT_DOC_DIR
#error "INTERSECT_DOC_DIR is where the installed notes are, given by the build"
#endif

namespace {

// 256 times 2 to the 20th, that is 268435456 bytes. A plot of exactly this size is still read.
constexpr size_t largest_plot = size_t(256) << 20;
// The usual limit of a Linux file name, in bytes. write_out tests it up front because the drawing
// goes to a short temporary name, and a name too long for OUT would otherwise show only at the
// rename, after all the work.
constexpr size_t longest_file_name = 255;

// The resolution limits, the default of 150 and the largest size repeat constants of the command
// line's header, so the text has to be changed along with them.
constexpr std::string_view usage =
    "Usage: intersect-plot-view [--dpi N | --size N] [--format F] [--paper NAME] PLOT OUT\n"
    "       intersect-plot-view [--dpi N] [--paper NAME] PLOT\n"
    "       intersect-plot-view [--paper NAME] --info PLOT\n"
    "       intersect-plot-view --help | --version\n"
    "\n"
    "Draws the HP-GL/2 plot PLOT (written by intersect-plot; - reads standard input) as\n"
    "a pen plotter draws it: at true size (1 plotter unit = 0.025 mm) in the middle of\n"
    "the paper, each pen in the screen's colour of its number, in the widths that PW\n"
    "sets, the labels in a stroke font. OUT's extension (in any case) picks the format:\n"
    "  .pdf   a PDF page, the labels' text searchable and copyable\n"
    "  .svg   an SVG document, the labels' text searchable and copyable\n"
    "  .png   a PNG image, N dots per inch (--dpi, default 150)\n"
    "OUT is written whole or not at all: through a temporary file beside it, removed\n"
    "again when the writing fails or a signal ends the program. An OUT of - writes to\n"
    "standard output; then --format says the format.\n"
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
    "  --dpi N, --dpi=N        a PNG's resolution, 10 to 2400 (ignored, with a warning,\n"
    "                          for PDF and SVG)\n"
    "  --size N                a PNG of N pixels on its longer side, 1 to 4096, in\n"
    "                          place of --dpi (the desktop's thumbnails)\n"
    "  --format F, --format=F  pdf, svg or png, whatever OUT's extension\n"
    "  --paper NAME, --paper=NAME\n"
    "                          the sheet: A4, Letter, A3 or any paper that paperconf -a\n"
    "                          lists; without it the system's paper (PAPERSIZE,\n"
    "                          /etc/papersize)\n"
    "  --info PLOT             the sheet, the pens used, pen-down length per pen, pen-up\n"
    "                          travel, labels and the estimated plotting time\n"
    "  --                      the arguments after it are PLOT and OUT, even with a -\n"
    "\n"
    "To print the plot on any printer (lp is in cups-client, and needs a print queue):\n"
    "  intersect-plot-view plot.plt plot.pdf && lp plot.pdf\n"
    "at 100 %, where a queue would scale the page: lp -o print-scaling=none plot.pdf\n"
    "Without a display, the built-in plot's stream is there to view and print:\n"
    "  intersect-plot-view " INTERSECT_DOC_DIR
    "/examples/intersect-plot.plt plot.pdf\n"
    "\n"
    "Exit status: 0 done, 1 PLOT unreadable or not a complete plot, or OUT not\n"
    "written, 2 a wrong command line; a signal that ends it, as that signal.\n"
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

// The temporary file being written, for the signal handler and the end by a failed
// allocation to remove. A short hidden name in OUT's directory, opened relative to it,
// so that it fits wherever OUT's name fits.
struct ViewerState {
    // The directory that the temporary name is relative to. It has to stay open as long as
    // temporary_made is set.
    int directory_fd;
    // Holds ".ipv-", six characters and the null, 12 bytes in all.
    char temporary[16];
    // Tells whether the two fields above name a file to remove. It is shared with the signal
    // handler, hence the type, and is set only after both are filled.
    volatile sig_atomic_t temporary_made;
};

// Global because a signal handler receives nothing but the signal's number.
ViewerState viewer{-1, {}, 0};

// Does nothing when no temporary file is noted, so the error paths may call it freely. It also
// runs inside the signal handler, so it must keep to calls allowed there, such as unlinkat.
void remove_temporary()
{
    if (!viewer.temporary_made) return;
    unlinkat(viewer.directory_fd, viewer.temporary, 0);
    viewer.temporary_made = 0;
}

void on_terminating_signal(int sig)
{
    // Comes first, because the next call ends the program and nothing after it would clean up.
    remove_temporary();
    runtime_end_by_signal(sig);
}

// The terminating signals held off while the temporary file comes into being or is
// renamed, so that the handler never misses a file nor removes a name that is OUT's.
struct SignalsHeld {
    // The mask found on entry is put back, not simply cleared, so signals that were blocked before
    // stay blocked. One that arrives in between stays pending and is delivered when the scope
    // ends.
    sigset_t before;
    SignalsHeld()
    {
        const sigset_t set = runtime_terminating_signal_set();
        sigprocmask(SIG_BLOCK, &set, &before);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before, nullptr); }
};

// Returns status 1 so that a caller can report and return in one statement. Wrong command lines go
// through plot_view_refuse and give 2.
int fail(std::initializer_list<std::string_view> parts)
{
    plot_view_say(parts);
    return 1;
}

std::string_view shown_name(std::string_view name) { return name == "-" ? "standard input" : name; }

// Reports a failure in one of two ways: error_number for a reason the system has words for, error
// for a fixed text of its own. The caller prefers the text when it is set.
bool read_plot(const std::string& name, std::string& bytes, int& error_number, const char*& error)
{
    const int fd = name == "-" ? runtime_standard_fd(0) : open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // No open took place for "-", so errno says nothing about a closed standard input.
        error_number = name == "-" ? EBADF : errno;
        return false;
    }
    struct stat status;
    bool read_whole = false;
    if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        // Opening a directory for reading succeeds, so it is singled out here with its own reason
        // before the reading starts.
        error_number = EISDIR;
    } else if (S_ISREG(status.st_mode) && size_t(status.st_size) > largest_plot) {
        // A regular file tells its size beforehand, so one that is too large is refused without
        // reading a byte.
        error = "larger than 256 MiB: not a plot of intersect-plot";
    } else {
        if (S_ISREG(status.st_mode)) bytes.reserve(size_t(status.st_size));
        char chunk[65536];
        for (;;) {
            const ssize_t n = read(fd, chunk, sizeof chunk);
            // A read interrupted by a signal before any data came is no error and is started
            // again.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error_number = errno;
                break;
            }
            if (n == 0) {
                read_whole = true;
                break;
            }
            // A pipe has no size to check beforehand and a file can grow while it is read, so the
            // limit is tested again before each append.
            if (bytes.size() + size_t(n) > largest_plot) {
                error = "larger than 256 MiB: not a plot of intersect-plot";
                break;
            }
            bytes.append(chunk, size_t(n));
        }
    }
    // Descriptor 0 is standard input and is left open.
    if (fd != 0) close(fd);
    return read_whole;
}

// Writes the drawing to fd; false with the system's reason in error.
bool write_picture(const PlotDrawing& drawing, const PlotPage& page, PlotViewFormat format, double dpi, int fd,
                   std::string& error)
{
    if (format == PlotViewFormat::svg) return write_plot_svg(drawing, page, fd, error);
    if (format == PlotViewFormat::pdf) return write_plot_pdf(drawing, page, fd, error);
    // PNG is what remains after the two tests, so a format of none has to be settled before the
    // call.
    return write_plot_png(drawing, page, dpi, fd, error);
}

// A fresh temporary file in the directory: ".ipv-" and six random letters and digits.
int make_temporary(int directory_fd)
{
    constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Another name is tried only when the chosen one exists. Any other failure returns at once
    // with its errno for the message.
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[6];
        // The randomness only makes clashes rare; it is O_EXCL below that refuses a name already
        // in use. That is why std::rand will do when getrandom gives nothing.
        if (getrandom(random, sizeof random, 0) != ssize_t(sizeof random)) {
            for (unsigned char& r : random) r = uint8_t(std::rand());
        }
        char name[sizeof viewer.temporary] = ".ipv-";
        // The 1 taken off leaves out the null that ends the array, so 62 characters remain: a
        // random byte of 63 gives index 1, the letter b.
        for (size_t i = 0; i < sizeof random; ++i) name[5 + i] = letters[random[i] % (sizeof letters - 1)];
        name[5 + sizeof random] = '\0';
        // Lives until the return, so a signal cannot fall between the creation of the file and the
        // noting of its name.
        const SignalsHeld held;
        // Read and write as the umask allows, as any other program makes a file.
        const int fd = openat(directory_fd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            std::memcpy(viewer.temporary, name, sizeof name);
            viewer.directory_fd = directory_fd;
            viewer.temporary_made = 1;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// Writes OUT through a temporary file in its directory, renamed over OUT once complete:
// OUT is replaced whole or not touched. An OUT that is not a regular file is written into.
int write_out(const PlotDrawing& drawing, const PlotPage& page, PlotViewFormat format, double dpi,
              const std::string& out)
{
    // Standard output has no name to rename to, so the picture goes straight into it, and a
    // failure may leave a part behind.
    if (out == "-") {
        const int fd = runtime_standard_fd(1);
        // Set beforehand for the case of a closed descriptor, where write_picture is not called
        // and so gives no reason.
        std::string error = std::strerror(EBADF);
        if (fd < 0 || !write_picture(drawing, page, format, dpi, fd, error))
            return fail({"cannot write standard output: ", error});
        return 0;
    }
    const size_t slash = out.find_last_of('/');
    // "a/b.pdf" splits into "a" and "b.pdf", and a bare name belongs to ".". A slash at position 0
    // needs its own case, since the part before it is empty and not the root.
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : out.substr(0, slash);
    const std::string base = slash == std::string::npos ? out : out.substr(slash + 1);
    if (base.empty() || base == "." || base == "..") return fail({"cannot write ", out, ": not a file name"});
    if (base.size() > longest_file_name) return fail({"cannot write ", out, ": ", std::strerror(ENAMETOOLONG)});
    // O_PATH is enough, as the descriptor only anchors the names in the calls below; the directory
    // itself need not be readable. Holding it keeps the temporary file and OUT in the same
    // directory even if the path changes meanwhile.
    const int directory_fd = open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (directory_fd < 0) return fail({"cannot write ", out, ": ", std::strerror(errno)});
    // A device, a FIFO or a socket named as OUT is written into, never replaced: renaming
    // a file over /dev/null, say, would take the device away from everyone.
    struct stat existing;
    // The flags of 0 follow a symbolic link, so a link to a device is treated as the device.
    if (fstatat(directory_fd, base.c_str(), &existing, 0) == 0 && !S_ISREG(existing.st_mode)) {
        const int error_number = S_ISDIR(existing.st_mode) ? EISDIR : 0;
        const int device_fd =
            error_number != 0 ? -1 : openat(directory_fd, base.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        // Saved before the close below can change errno. It has a meaning only when device_fd is
        // negative.
        const int open_error = error_number != 0 ? error_number : errno;
        close(directory_fd);
        if (device_fd < 0) return fail({"cannot write ", out, ": ", std::strerror(open_error)});
        std::string error;
        bool written = write_picture(drawing, page, format, dpi, device_fd, error);
        // Some write errors surface only at close. The test of written keeps an earlier reason
        // from being replaced by this later one.
        if (close(device_fd) != 0 && written) {
            written = false;
            error = std::strerror(errno);
        }
        if (!written) return fail({"cannot write ", out, ": ", error});
        return 0;
    }
    const int fd = make_temporary(directory_fd);
    if (fd < 0) {
        // Kept aside because close may overwrite errno before the message is made.
        const int error_number = errno;
        close(directory_fd);
        return fail({"cannot write ", out, ": ", std::strerror(error_number)});
    }
    std::string error;
    bool written = write_picture(drawing, page, format, dpi, fd, error);
    // The data is forced to the disk before the rename, so that OUT does not come to name a file
    // whose contents are still missing after a crash. EINVAL means that this kind of file cannot
    // be synchronised, and is passed over.
    if (written && fsync(fd) != 0 && errno != EINVAL) {
        written = false;
        error = std::strerror(errno);
    }
    // Closed whether or not the writing worked; a failure here counts only if nothing failed
    // before, and then OUT stays as it was.
    if (close(fd) != 0 && written) {
        written = false;
        error = std::strerror(errno);
    }
    if (written) {
        const SignalsHeld held;
        // Both names are relative to the same directory, so the rename stays within one file
        // system and swaps OUT in a single step.
        if (renameat(directory_fd, viewer.temporary, directory_fd, base.c_str()) == 0) {
            viewer.temporary_made = 0;
        } else {
            written = false;
            error = std::strerror(errno);
        }
    }
    // After a successful rename the flag is 0 and this does nothing; after a failure it deletes
    // the unfinished file. It has to come before the close, because the removal works through
    // directory_fd.
    remove_temporary();
    close(directory_fd);
    if (!written) return fail({"cannot write ", out, ": ", error});
    return 0;
}

// The paper named on the command line (refused when unknown or too small for the plot), or
// the system's (A4, with a warning, when it is unknown or too small).
bool choose_paper(const std::string& name, PlotPaper& paper, int& status)
{
    constexpr std::string_view area = "the plot area of 197.75 x 271.5 mm";
    // A paper asked for by name is the user's choice, so a bad one stops the program with status
    // 2. The system's paper was not asked for here, so below it only leads to a warning.
    if (!name.empty()) {
        if (!paper_named(name, paper)) {
            status = plot_view_refuse("--paper takes a paper that paperconf -a lists (A4, Letter, A3, ...), not", name);
            return false;
        }
        if (!paper_holds_plot(paper)) {
            status =
                plot_view_refuse(std::string("--paper takes a paper that holds ") + std::string(area) + ", not", name);
            return false;
        }
        return true;
    }
    std::string system;
    // An empty name means that there is no setting to complain about, so no warning is given.
    if (!system_paper(paper, system) && !system.empty())
        plot_view_say({"warning: the system's paper ", system, " is unknown: the plot is drawn on A4"});
    if (!paper_holds_plot(paper)) {
        plot_view_say(
            {"warning: the system's paper ", paper.name, " is smaller than ", area, ": the plot is drawn on A4"});
        paper = a4_paper;
    }
    return true;
}

// Reads the bytes whole and then interprets them. Either step can fail with status 1, while
// warnings from the drawing are printed and the work goes on.
bool read_drawing(const std::string& plot, PlotDrawing& drawing, int& status)
{
    std::string bytes, error;
    int error_number = 0;
    const char* read_error = nullptr;
    if (!read_plot(plot, bytes, error_number, read_error)) {
        status = fail({shown_name(plot), ": ", read_error ? read_error : std::strerror(error_number)});
        return false;
    }
    if (!read_plot_stream(bytes, drawing, error)) {
        status = fail({shown_name(plot), ": ", error});
        return false;
    }
    for (const std::string& warning : drawing.warnings) plot_view_say({shown_name(plot), ": warning: ", warning});
    return true;
}

int write_standard_output(std::string_view text)
{
    const int fd = runtime_standard_fd(1);
    const int failed = fd < 0 ? EBADF : system_write_all(fd, text.data(), text.size());
    if (failed == 0) return 0;
    // system_took_nothing is a marker of the writer and not an errno value, so it is given the
    // words for a full device.
    return fail({"standard output: ", std::strerror(failed == system_took_nothing ? ENOSPC : failed)});
}

int run(int argc, char** argv)
{
    PlotViewCommandLine line;
    // Anything but 0 is both the refusal and the exit status; its message has been written by
    // then.
    if (const int refused = plot_view_take_command_line(argc, argv, line)) return refused;
    if (line.help) return write_standard_output(usage);
    if (line.version) return write_standard_output(version);
    int status = 0;
    PlotPaper paper = a4_paper;
    // Settled before the plot is read, so a wrong --paper is refused without waiting for standard
    // input.
    if (!choose_paper(line.paper, paper, status)) return status;
    PlotDrawing drawing;
    if (!read_drawing(line.plot, drawing, status)) return status;
    if (!line.info) {
        PlotPage page;
        plot_page_on(drawing, paper, page);
        if (line.window) return show_plot_window(drawing, page, line.plot, line.dpi);
        // --size: the scale at which the PNG's longer side is that many pixels.
        if (line.size) line.dpi = line.size * 25.4 / std::max(page.width_mm, page.height_mm);
        // By now --size has become a resolution: with a longer side of 297 mm, --size 256 arrives
        // as 256 * 25.4 / 297, about 21.9 dots per inch.
        return write_out(drawing, page, line.format, line.dpi, line.out);
    }
    std::string report;
    // Gets the paper itself and not a page, since nothing is laid out for --info.
    write_plot_info(drawing, paper, report);
    return write_standard_output(report);
}

}  // namespace

// Writes a picture by the same path as the command line, with the format taken from the last four
// characters of the name. The comparison is exact, and whatever is neither ".pdf" nor ".svg" is
// written as PNG.
bool plot_view_write(const PlotDrawing& drawing, const PlotPage& page, double png_dpi, const std::string& out)
{
    // A name shorter than four characters is taken whole; without the test the unsigned
    // subtraction would wrap round.
    const std::string_view extension = std::string_view(out).substr(out.size() < 4 ? 0 : out.size() - 4);
    const PlotViewFormat format = extension == ".pdf"   ? PlotViewFormat::pdf
                                  : extension == ".svg" ? PlotViewFormat::svg
                                                        : PlotViewFormat::png;
    return write_out(drawing, page, format, png_dpi, out) == 0;
}

int main(int argc, char** argv)
{
    // A write beyond the file-size limit fails with EFBIG ("File too large") rather than
    // ending the program; a closed standard descriptor stays closed to the writes.
    runtime_start();
    // Installed before run, so the handler is in place by the time a temporary file can exist.
    runtime_catch_termination(on_terminating_signal);
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        // An allocation can fail halfway through a picture, and write_out is then left without
        // reaching its own removal. The message that follows works even now, because plot_view_say
        // allocates nothing.
        remove_temporary();
        return fail({"out of memory"});
    }
}
