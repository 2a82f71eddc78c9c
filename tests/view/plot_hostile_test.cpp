// Hostile streams through the reader, every writer and the --info report: huge, tiny and degenerate numbers in
// each command group, and streams of a few MiB that ask for much. Each case runs in a child
// under an address-space limit proportional to the stream and a deadline, with the
// floating-point traps on (a NaN or an overflow made anywhere stops it), and must end with
// a picture or a one-line refusal; the ink and fills it hands the writers are finite.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "tests/support/run_process.h"
#include "tests/view/ink_finite.h"
#include "view/pdf_writer.h"
#include "view/plot_info.h"
#include "view/plot_ink.h"
#include "view/plot_page.h"
#include "view/plot_stream.h"
#include "view/png_writer.h"
#include "view/svg_writer.h"

namespace {

std::string repeated(const std::string& unit, size_t bytes)
{
    std::string out;
    out.reserve(bytes + unit.size());
    while (out.size() < bytes) out += unit;
    return out;
}

constexpr size_t big = size_t(1) << 20;  // the size of the streams that grow

// The child's exit statuses.
constexpr int drawn = 0, refused = 3, not_finite = 4, bad_reason = 5, not_written = 6;

// In the child: reads the stream, checks what the writers are handed, writes each format.
int draw_everything(const std::string& bytes)
{
    PlotDrawing drawing;
    std::string error;
    if (!read_plot_stream(bytes, drawing, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return error.empty() || error.find('\n') != std::string::npos ? bad_reason : refused;
    }
    PlotPage page;
    plot_page_of(drawing, page);
    if (!ink_is_finite(drawing, page)) return not_finite;
    const int fd = memfd_create("plot", 0);
    if (fd < 0) return not_written;
    bool written = write_plot_svg(drawing, page, fd, error) && write_plot_pdf(drawing, page, fd, error) &&
                   write_plot_png(drawing, page, 150, fd, error);
    close(fd);
    std::string info;
    write_plot_info(drawing, a4_paper, info);
    return written ? drawn : not_written;
}

struct Case {
    const char* name;
    std::string stream;
    int status;  // drawn or refused
};

std::string plotter(const std::string& commands) { return "IN;SP1;" + commands; }

// Runs each case in a child under an address-space limit and the deadline.
template <size_t count>
void expect_each_ends(const Case (&cases)[count], std::chrono::seconds deadline)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartedProcess child = start_child([&] {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
            // The sanitizers reserve far more address space than they use: no limit under them.
            const rlim_t limit = (rlim_t(160) << 20) + 48 * rlim_t(c.stream.size());
            const rlimit address_space{limit, limit};
            setrlimit(RLIMIT_AS, &address_space);
#endif
            _exit(draw_everything(c.stream));
        });
        const auto start = std::chrono::steady_clock::now();
        const ProcessResult result = finish_process(child, deadline);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(result.status, c.status) << result.err << " (" << c.stream.size() << " bytes, " << seconds << " s)";
    }
}

// A few seconds each in a debug build; the sanitizers take three times as long.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::chrono::seconds hostile_deadline{90};
#else
constexpr std::chrono::seconds hostile_deadline = child_deadline;
#endif

TEST(PlotHostile, EveryStreamEndsBoundedWithAPictureOrARefusal)
{
    const Case cases[] = {
        // Arcs, circles, wedges and curves: a radius of 10^9, chord angles of 0, 10^-9 or
        // negative, and streams full of them.
        {"arcs", plotter("PA100,100;PD;AA0,0,360,0;AA0,0,-720,-1e-9;AR1e9,1e9,1e9,1e9;AT0,0,0,0;RT1e9,0,0,1e9,0;"),
         drawn},
        {"circles of every size", plotter("CI1e9,0;CI0;CI-1e9,-5;CI1e-9,1e-9;PM0;CI1e9;PM2;FP;EP;"), drawn},
        {"a stream of full circles", plotter("PA100,100;" + repeated("CI1e9,0;", big)), drawn},
        {"a stream of arcs", plotter("PA100,100;PD;" + repeated("AA0,0,360,0;", big)), drawn},
        {"a stream of wedges", plotter("PA100,100;" + repeated("WG1e9,0,360,0;EW1e9,0,-360,0;", big)), drawn},
        {"one long curve", plotter("PA0,0;PD;BZ" + repeated("1,2,3,4,5,6,", big) + ";"), drawn},
        {"curves", plotter("PA0,0;PD;BZ1e9,1e9,-1e9,1e9,1e9,-1e9;BR1e9,-1e9,-1e9,1e9,1,1,2;BZ;BR;"), drawn},
        // PE: long runs of digits, both modes, fractional bits beyond any, a number past 2^60.
        {"PE's encodings",
         plotter("PE>" + std::string(1, char(191 + 60)) + "=" + std::string(100, '~') + char(254) +
                 std::string(100, '~') + char(254) + ";PE7=" + std::string(200, '^') + "~" + std::string(200, '^') +
                 "~;PE<?\xbf\xbf;"),
         drawn},
        {"a PE of many points", plotter("PE" + repeated("?\xbf?\xc1", big) + ";"), drawn},
        {"a PE pen past any", plotter("PE:" + std::string(30, '~') + "\xfe;"), refused},
        // Polygons: nested PM0, never closed, a buffer of 10^5 points filled again and again.
        {"nested polygon mode", plotter(repeated("PM0;PD1,1;PM0;", big / 4) + "EP;FP;"), drawn},
        {"an unclosed polygon", plotter("PA0,0;PM0;PD" + repeated("1,1,", big)), drawn},
        {"rectangles", plotter("PA0,0;RA1e9,1e9;RR-1e9,-1e9;EA1e9,-1e9;ER0,0;RA;WG1e9,0,0;EW-1e9,1e9,1e9;"), drawn},
        // Line and fill attributes.
        {"fill types", plotter("FT3,-1,45;RA5000,5000;FT4,0,1e9;RA10000,7000;FT10,-5;RA1,1;FT3,1e-30,1e9;RA5000,5000;"),
         drawn},
        {"line types",
         plotter("LT1,0;LT2,-5;LT3,1e-30,1;PA0,0;PD10000,7000;LT-8,1e9,1;PD0,0;UL1,0,0,0;LT1;PD1,1;"
                 "UL2,1e9,1e-9;LT2;PD9000,10;LT0;PD5,5,6,6;"),
         drawn},
        {"a fine line type", plotter("LT1,1e-9;PA0,0;PD" + repeated("10000,7000,0,0,", big / 4)), drawn},
        {"line attributes", plotter("LA1,99,2,-5,3,1e9;PA0,0;PD5000,5000;LA;LA1,1,2,1,3,0.001;PD0,5000,5000,0;"),
         drawn},
        {"pen widths", plotter("PW1e9;PA0,0;PD10000,7000;WU1;PW1e9;PD0,0;PW1e-9;PD1,1;PW0;PD5,5;PW-5;PW5,1e9;"), drawn},
        // Configuration: empty scales and windows, inverted windows, scales of 10^34.
        {"equal corners",
         plotter("SC5,5,5,5;PA1,1;PD2,2;SC0,0,0,1,1;SC0,1e-30,0,1e-30,1;PD1e9,1e9;SC0,0,0,0,2;"
                 "IP0,0,0,0;SC0,1,0,1;PD1,1;SR1,1;LBa\x03;DR1,1;WU1;PW5;FT3;RA1,1;IR50,50,50,50;"),
         drawn},
        {"huge scales",
         plotter("SC0,1e-30,0,1e-30;PA0,0;PD1e9,1e9,-1e9,-1e9;AA1e9,1e9,360,1e-9;CI1e9;AT1e9,0,0,1e9;"
                 "BZ1e9,1e9,-1e9,1e9,1e9,-1e9;RA1e9,1e9;WG1e9,0,360;FT3,1e9;RA-1e9,-1e9;LBxyz\x03"),
         drawn},
        {"far relative moves", plotter("SC0,1e-30,0,1e-30,2;" + repeated("PR1e9,1e9;", big) + "PD;PR1,1;"), drawn},
        {"inverted windows", plotter("IW10000,7000,0,0;PA0,0;PD10000,7000;IW5,5,5,5;PD0,0;IW1e9,1e9,-1e9,-1e9;PD5,5;"),
         drawn},
        // Characters: sizes of 0, negative and 10^9; no direction; spacing and origins past any.
        {"character sizes",
         plotter("SI0,0;LBa\x03SI-1,-1;SR0,0;LBb\x03SR-5,-5;SR1e9,1e9;LBc\x03SI1e9,1e9;LBd\x03"
                 "SI1e-9,1e-9;LBe\x03"),
         drawn},
        {"directions",
         plotter("DI0,0;DR0,0;DI1e-30,1e-30;LBa\x03"
                 "DI1e9,-1e9;LBb\x03"
                 "DV1;LBc\x03"),
         drawn},
        {"spacing and origins",
         plotter("ES1e9,1e9;LBa\nb\x03"
                 "ES-1e9,-1e9;LBc\x03LO99;LO-5;LO1e9;LBd\x03LO19;LBe\x03"),
         drawn},
        {"character moves",
         plotter("CP1e9,1e9;LBa\x03"
                 "CP-1e9,-1e9;CP;" +
                 repeated("CP1e9,1e9;", big) + "LBz\x03"),
         drawn},
        {"terminators",
         plotter("DT;LBa\x03"
                 "DT\x03,0;LBb\x03"
                 "DT;;DT\n;LBc\nDT;;LBe\x03"),
         drawn},
        {"a label of a MiB", plotter("PA100,100;LB" + std::string(big, 'W') + "\x03"), drawn},
        {"a label of many lines", plotter("PA100,100;LB" + repeated("a\n", big) + "\x03"), drawn},
        // Numbers beyond HP-GL/2's range are refused, whatever their form.
        {"a number of 10^999", plotter("PA1e999,1;"), refused},
        {"a number of 10^12", plotter("PA1e12,1;"), refused},
        {"a number of 10^20 digits", plotter("PA99999999999999999999,1;"), refused},
        {"tiny numbers", plotter("PA1e-999,-0;PD1e-31,.5e-30;PD5.e0,-0.0;"), drawn},
    };
    expect_each_ends(cases, hostile_deadline);
}

// Streams of fills that each cover much of the sheet: a pixel painted once, not once a fill;
// the same hatched fill drawn at most 255 times (the vector formats write each of its lines:
// an eighth of a MiB of it). Painted once a fill, each missed the deadline.
TEST(PlotHostile, StreamsOfSheetSizedFillsEndInBoundedTime)
{
    // Its edges run from the sheet's bottom to its top, each crossing every row.
    std::string zigzag;
    for (int i = 0; i < 2000; ++i) zigzag += std::to_string(i * 5) + (i % 2 ? ",15000," : ",-5000,");
    zigzag.back() = ';';
    const Case cases[] = {
        {"a stream of nearly full wedges", plotter(repeated("PA5000,4000;WG3000,0,359;", big)), drawn},
        {"rectangles past the sheet", plotter("PA0,0;" + repeated("RA1e9,1e9;RR1e9,1e9;", big)), drawn},
        {"a zigzag polygon filled again and again",
         plotter("PA0,0;PM0;PD" + zigzag + "PM2;" + repeated("FP;", big / 4)), drawn},
        {"a zigzag polygon cut to a window again and again",
         plotter("IW1000,1000,9000,4000;PA0,0;PM0;PD" + zigzag + "PM2;" + repeated("FP;", big / 4)), drawn},
        {"a stream of wedges cut to a window",
         plotter("IW4000,3000,6000,5000;" + repeated("PA5000,4000;WG3000,0,359;", big)), drawn},
        {"a hatched sheet again and again", plotter("FT3,200,45;PA0,0;" + repeated("RA1e9,1e9;", big / 8)), drawn},
    };
    expect_each_ends(cases, hostile_deadline);
}

}  // namespace
