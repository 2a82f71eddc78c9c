// intersect-plot-view under hostile conditions: signals while OUT is written, a file-size
// limit, an address-space limit, file names at the longest and with control bytes, a full
// standard output, and command lines it must refuse. Whatever happens, OUT is written
// whole or not touched, no temporary file stays behind, and the words are one line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <png.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run_process.h"
#include "tests/view/ink_compare.h"

namespace {

const std::string viewer = INTERSECT_PLOT_VIEW_PATH;
const std::string v = "intersect-plot-view: ";
const std::string see_help = " (see 'intersect-plot-view --help')\n";

std::string golden_plot()
{
    return read_file(std::string(INTERSECT_SOURCE_DIR_PATH) + "/tests/golden/intersect-plot-o0.plt");
}

void write_bytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A plot that takes seconds to draw: a few thousand strokes of a 100 mm wide pen, each
// filling much of the sheet.
std::string slow_plot()
{
    std::string plot = "IN;SP1;PW100;";
    for (int i = 0; i < 3000; ++i)
        plot += "PU" + std::to_string(i % 7000) + ",0;PD" + std::to_string(i * 37 % 7000) + ",10000;";
    return plot + "PU;SP0;";
}

// A file the viewer made beside OUT: every name it writes first is hidden.
bool temporary_in(const ScratchDir& dir)
{
    for (const std::string& name : dir.files())
        if (name[0] == '.') return true;
    return false;
}

struct Ended {
    bool by_signal;
    int number;  // the signal, or the exit status
    std::string err;
};

Ended wait_for(StartedProcess& p)
{
    Ended ended{false, -1, {}};
    std::string out;
    read_outputs(p.out, p.err, out, ended.err, std::chrono::steady_clock::now() + child_deadline);
    int status = 0;
    if (waitpid(p.pid, &status, 0) == p.pid) {
        p.pid = -1;
        ended.by_signal = WIFSIGNALED(status);
        ended.number = ended.by_signal ? WTERMSIG(status) : WEXITSTATUS(status);
    }
    return ended;
}

// A signal that comes while the temporary file is being written: the file goes again, OUT
// keeps what it held, and the viewer ends by that signal, as the shell sees it.
TEST(PlotViewHostile, SignalWhileWritingLeavesNothingBehind)
{
    ScratchDir dir;
    write_bytes(dir / "slow.plt", slow_plot());
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        write_bytes(dir / "out.png", "kept");
        StartedProcess child = start_process(viewer, {"--dpi", "300", dir / "slow.plt", dir / "out.png"});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!temporary_in(dir) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(temporary_in(dir)) << "the viewer is writing";
        kill(child.pid, sig);
        const Ended ended = wait_for(child);
        EXPECT_TRUE(ended.by_signal);
        EXPECT_EQ(ended.number, sig);
        EXPECT_EQ(ended.err, "");
        EXPECT_EQ(dir.files(), (std::vector<std::string>{"out.png", "slow.plt"}));
        EXPECT_EQ(read_file(dir / "out.png"), "kept");
    }
}

// A write that fails (beyond the file-size limit, where SIGXFSZ is held off and the write
// gives EFBIG): the system's words, status 1, OUT not replaced by the part written.
TEST(PlotViewHostile, FileSizeLimitKeepsOut)
{
#if defined(INTERSECT_COVERAGE_BUILD)
    GTEST_SKIP() << "the viewer ends through exit, whose coverage counts the file-size limit would cut";
#endif
    ScratchDir dir;
    write_bytes(dir / "plot.plt", golden_plot());
    for (const char* name : {"out.pdf", "out.svg", "out.png"}) {
        SCOPED_TRACE(name);
        write_bytes(dir / name, "kept");
        const ProcessResult run = run_process(viewer, {dir / "plot.plt", dir / name}, {}, [] {
            const rlimit limit{4096, 4096};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, v + "cannot write " + dir / name + ": File too large\n");
        EXPECT_TRUE(read_file(dir / name) == "kept") << "OUT replaced";
        EXPECT_FALSE(temporary_in(dir));
    }
}

// An allocation that fails: one line and status 1, no abort through libstdc++'s terminate,
// no temporary file left. The plot is larger than the address space left to read it in.
TEST(PlotViewHostile, FailedAllocationEndsWithOneLine)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit leaves";
#elif defined(INTERSECT_COVERAGE_BUILD)
    GTEST_SKIP() << "the coverage counts, written at the end, would not fit in the address space left";
#else
    ScratchDir dir;
    write_bytes(dir / "label.plt", "IN;SP1;LB" + std::string(size_t(160) << 20, 'A') + "\x03;SP0;");
    const ProcessResult run = run_process(viewer, {dir / "label.plt", dir / "out.svg"}, {}, [] {
        const rlimit limit{size_t(256) << 20, size_t(256) << 20};
        setrlimit(RLIMIT_AS, &limit);
    });
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("out of memory\n"), std::string::npos) << run.err;
    EXPECT_EQ(lines_of(run.err).size(), 1u) << run.err;
    EXPECT_EQ(dir.files(), std::vector<std::string>{"label.plt"});
#endif
}

// OUT's name may be as long as the directory takes (255 bytes); the temporary file's name
// is short whatever OUT's is.
TEST(PlotViewHostile, LongestOutNames)
{
    ScratchDir dir;
    write_bytes(dir / "plot.plt", golden_plot());
    for (const size_t length : {248, 251, 255}) {
        const std::string name = std::string(length - 4, 'n') + ".svg";
        const ProcessResult run = run_process(viewer, {dir / "plot.plt", dir / name});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(read_file(dir / name).rfind("<?xml", 0), 0u) << length;
        std::filesystem::remove(dir / name);
    }
    const std::string too_long = std::string(252, 'n') + ".svg";
    const ProcessResult run = run_process(viewer, {dir / "plot.plt", dir / too_long});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, v + "cannot write " + dir / too_long + ": File name too long\n");
    EXPECT_EQ(dir.files(), std::vector<std::string>{"plot.plt"});
}

// Standard output that takes nothing more: status 1 and the system's words, for --info as
// for a picture written to standard output.
TEST(PlotViewHostile, FullStandardOutput)
{
    ScratchDir dir;
    write_bytes(dir / "plot.plt", golden_plot());
    const auto to_full = [] {
        const int full = open("/dev/full", O_WRONLY);
        dup2(full, 1);
    };
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--info", dir / "plot.plt"}, {"--help"}, {"--version"}}) {
        const ProcessResult run = run_process(viewer, args, {}, to_full);
        EXPECT_EQ(run.status, 1) << args[0];
        EXPECT_EQ(run.err, v + "standard output: No space left on device\n");
    }
    for (const char* format : {"pdf", "svg", "png"}) {
        const ProcessResult run = run_process(viewer, {"--format", format, dir / "plot.plt", "-"}, {}, to_full);
        EXPECT_EQ(run.status, 1) << format;
        EXPECT_EQ(run.err, v + "cannot write standard output: No space left on device\n");
    }
}

// The command lines: what is taken, what is refused in the programs' form (one line that
// names the argument, control bytes escaped, status 2), and where a warning goes.
TEST(PlotViewHostile, CommandLines)
{
    ScratchDir dir;
    write_bytes(dir / "plot.plt", golden_plot());
    const std::string plot = dir / "plot.plt";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
        const char* made;  // the file written, or none
    };
    const std::vector<Case> cases = {
        {{plot, dir / "out.pdf", "third"}, 2, v + "unexpected third argument 'third'" + see_help, nullptr},
        {{plot, dir / "out.pdf", "--dpi"}, 2, v + "missing value of option '--dpi'" + see_help, nullptr},
        {{"--dpi", "150x", plot, dir / "out.png"},
         2,
         v + "--dpi takes a number from 10 to 2400, not '150x'" + see_help,
         nullptr},
        {{"--dpi=", plot, dir / "out.png"}, 2, v + "--dpi takes a number from 10 to 2400, not ''" + see_help, nullptr},
        {{"--dpi", "9", plot, dir / "out.png"},
         2,
         v + "--dpi takes a number from 10 to 2400, not '9'" + see_help,
         nullptr},
        {{"--dpi", "nan", plot, dir / "out.png"},
         2,
         v + "--dpi takes a number from 10 to 2400, not 'nan'" + see_help,
         nullptr},
        {{"--format", "eps", plot, "-"}, 2, v + "--format takes pdf, svg or png, not 'eps'" + see_help, nullptr},
        {{plot, "-"}, 2, v + "an OUT of - (standard output) needs --format '-'" + see_help, nullptr},
        {{"--dpix", plot, dir / "out.png"}, 2, v + "unknown option '--dpix'" + see_help, nullptr},
        {{"-\x1b[2J", plot, dir / "out.png"}, 2, v + "unknown option '-\\x1b[2J'" + see_help, nullptr},
        {{plot, dir / "a\nb.eps"},
         2,
         v + "OUT's extension is none of .pdf, .svg and .png: '" + dir / "a\\x0ab.eps'" + see_help,
         nullptr},
        {{"--info", plot, dir / "out.pdf"},
         2,
         v + "--info takes one PLOT; unexpected argument '" + dir / "out.pdf'" + see_help,
         nullptr},
        // PLOT alone is the window's: read before any window opens.
        {{"--", "-x"}, 1, v + "-x: No such file or directory\n", nullptr},
        {{"--format", "pdf", plot}, 2, v + "missing OUT after '" + plot + "'" + see_help, nullptr},
        {{"--size", "128", plot}, 2, v + "missing OUT after '" + plot + "'" + see_help, nullptr},
        {{"--size=0x10", plot, dir / "out.png"},
         2,
         v + "--size takes a whole number from 1 to 4096, not '0x10'" + see_help,
         nullptr},
        {{}, 2, v + "missing PLOT and OUT" + see_help, nullptr},
        {{dir / "no\nsuch\x1b.plt", dir / "out.pdf"},
         1,
         v + dir / "no\\x0asuch\\x1b.plt: No such file or directory\n",
         nullptr},
        {{"--dpi=300", plot, dir / "out.png"}, 0, "", "out.png"},
        {{"--dpi", "300", plot, dir / "OUT.PNG"}, 0, "", "OUT.PNG"},
        {{plot, dir / "Out.Pdf"}, 0, "", "Out.Pdf"},
        {{"--format=svg", plot, dir / "svg.pdf"}, 0, "", "svg.pdf"},
        {{"--dpi", "300", plot, dir / "out.pdf"},
         0,
         v + "warning: --dpi applies to PNG alone; ignored for PDF\n",
         "out.pdf"},
        {{"--dpi=72", plot, dir / "out.svg"},
         0,
         v + "warning: --dpi applies to PNG alone; ignored for SVG\n",
         "out.svg"},
        {{"--", plot, dir / "-.svg"}, 0, "", "-.svg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const ProcessResult run = run_process(viewer, c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
        std::vector<std::string> expected{"plot.plt"};
        if (c.made) expected.push_back(c.made);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(dir.files(), expected);
        if (c.made) std::filesystem::remove(dir / c.made);
    }
    // --help wherever it stands is the help, with nothing read or written.
    const ProcessResult help = run_process(viewer, {"--help", plot});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: intersect-plot-view ", 0), 0u);
}

// An OUT of - writes the picture to standard output, the same bytes as a file holds.
TEST(PlotViewHostile, StandardOutputAsOut)
{
    ScratchDir dir;
    write_bytes(dir / "plot.plt", golden_plot());
    for (const char* format : {"svg", "png"}) {
        const ProcessResult run = run_process(viewer, {"--format", format, dir / "plot.plt", "-"});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string file = dir / (std::string("plot.") + format);
        ASSERT_EQ(run_process(viewer, {dir / "plot.plt", file}).status, 0);
        EXPECT_EQ(run.out, read_file(file)) << format;
    }
    const ProcessResult pdf = run_process(viewer, {"--format=pdf", dir / "plot.plt", "-"});
    EXPECT_EQ(pdf.status, 0);
    EXPECT_EQ(pdf.out.rfind("%PDF-", 0), 0u);
}

// An OUT that is not a regular file is written into, never replaced: a FIFO stays a FIFO
// and gets the picture (renaming over it, as root over /dev/null, would take the device
// away); a directory is refused and stays as it is.
TEST(PlotViewHostile, OutThatIsNoRegularFileIsWrittenInto)
{
    ScratchDir dir;
    write_bytes(dir / "plot.plt", golden_plot());
    ASSERT_EQ(run_process(viewer, {dir / "plot.plt", dir / "plot.svg"}).status, 0);
    const std::string expected = read_file(dir / "plot.svg");
    ASSERT_LT(expected.size(), 65536u);  // the whole picture fits the FIFO's buffer

    const std::string fifo = dir / "fifo.svg";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const ProcessResult run = run_process(viewer, {dir / "plot.plt", fifo});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string received;
    char chunk[4096];
    for (ssize_t n; (n = read(reader, chunk, sizeof chunk)) > 0;) received.append(chunk, size_t(n));
    close(reader);
    EXPECT_EQ(received, expected);
    struct stat status;
    ASSERT_EQ(lstat(fifo.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));

    const std::string folder = dir / "folder.svg";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const ProcessResult refused = run_process(viewer, {dir / "plot.plt", folder});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "intersect-plot-view: cannot write " + folder + ": Is a directory\n");
    ASSERT_EQ(lstat(folder.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
}

// The PNG says its resolution (pHYs, in pixels per metre), so that other programs show and
// print it at true size rather than take it for 72 dpi; libpng reads it back.
struct PngHeader {
    png_uint_32 x_per_unit = 0, y_per_unit = 0, width = 0;
    int unit = -1;
};

// Kept out of the test's loop: setjmp may clobber the loop's variables.
bool read_png_header(const std::string& name, PngHeader& header)
{
    FILE* f = std::fopen(name.c_str(), "rb");
    if (f == nullptr) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    bool read = false;
    if (!setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_read_info(png, info);
        png_get_pHYs(png, info, &header.x_per_unit, &header.y_per_unit, &header.unit);
        header.width = png_get_image_width(png, info);
        read = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return read;
}

TEST(PlotViewHostile, PngTellsItsResolution)
{
    ScratchDir dir;
    write_bytes(dir / "plot.plt", golden_plot());
    for (const char* dpi : {"10", "72.5", "150", "300"}) {
        ASSERT_EQ(run_process(viewer, {"--dpi", dpi, dir / "plot.plt", dir / "plot.png"}).status, 0);
        PngHeader header;
        ASSERT_TRUE(read_png_header(dir / "plot.png", header)) << dpi;
        const double per_inch = std::strtod(dpi, nullptr);
        EXPECT_EQ(header.unit, PNG_RESOLUTION_METER) << dpi;
        EXPECT_EQ(header.x_per_unit, png_uint_32(std::lround(per_inch / 0.0254))) << dpi;
        EXPECT_EQ(header.y_per_unit, header.x_per_unit);
        EXPECT_EQ(header.width, png_uint_32(std::lround(297 / 25.4 * per_inch))) << dpi;
    }
}

}  // namespace
